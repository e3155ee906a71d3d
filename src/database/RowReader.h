#pragma once

#include "ColumnNames.h"
#include "ResultRow.h"

namespace tessaly::db {

// What takes the rows of a call as the engine reads them, one at a time, in
// place of a Recordset that holds them all: a reader that builds its own
// rows from the cells makes each cell once. A call that fails may have
// handed some rows over already; its reader is then to be dropped.
class RowReader
{
public:
    // The result's columns: once, before its first row, also for a result
    // without rows (a call that returns none gives no columns).
    virtual void start(const ColumnNames &columns) = 0;
    virtual void read(const ResultRow &row) = 0;

protected:
    RowReader() = default;
    RowReader(const RowReader &) = default;
    RowReader &operator=(const RowReader &) = default;
    ~RowReader() = default;
};

} // namespace tessaly::db
