#pragma once

#include "Value.h"

#include <QString>

namespace tessaly::db {

// One row of a result while the engine reads it, handed to a RowReader: the
// reader takes the cells it needs by column index (of the columns the
// reader was started with) and keeps them as it likes, so that no row is
// held as values in between. Valid only during the call that hands it over.
class ResultRow
{
public:
    // The cell as a Recordset would hold it.
    virtual Value value(int column) const = 0;
    // value(column).toText(), made without the Value where the engine can.
    virtual QString text(int column) const { return value(column).toText(); }

protected:
    ResultRow() = default;
    ResultRow(const ResultRow &) = default;
    ResultRow &operator=(const ResultRow &) = default;
    ~ResultRow() = default;
};

} // namespace tessaly::db
