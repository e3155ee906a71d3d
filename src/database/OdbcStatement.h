#pragma once

#include "tessaly_database_export.h"

#include "ColumnNames.h"
#include "OdbcDiagnostics.h"
#include "Recordset.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <sql.h>

#include <memory>
#include <vector>

namespace tessaly::db {

class OdbcConnection;

// One statement prepared once on its connection and run any number of times.
// Each run binds its values afresh as typed parameters (text as wide
// characters, date-times as SQL_TYPE_TIMESTAMP), executes, reads the first
// result that has columns into a Recordset and leaves the statement closed,
// unbound and without parameters, also when the run fails.
//
// Rows are read one at a time into bound buffers for every column of a
// known, short size (numbers, dates, short texts); long texts are read with
// SQLGetData in pieces.
class TESSALY_DATABASE_EXPORT OdbcStatement
{
public:
    // Throws the driver's error when the statement does not prepare.
    OdbcStatement(OdbcConnection &connection, const QString &sql);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    int parameterCount() const { return m_parameterCount; }
    // Seconds every later run may take before the driver cancels it (0: no limit).
    void setQueryTimeout(int seconds);

    // Runs with one value per placeholder. With readRows false every result
    // is passed over unread (a call that returns nothing), but a failure in
    // any of them still throws.
    Recordset run(const QList<Value> &parameters, bool readRows);

    OdbcDiagnostics diagnostics() const;

private:
    struct Column;
    Recordset readResult();
    std::vector<Column> describeColumns();
    Value readCell(SQLUSMALLINT number, const Column &column);
    Value readLongCell(SQLUSMALLINT column, bool &ok);
    [[noreturn]] void fail(const QString &context) const;

    OdbcConnection &m_connection;
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
    int m_parameterCount = 0;
    SQLUINTEGER m_getDataExtensions = 0;
    std::vector<SQLWCHAR> m_longBuffer;
    std::shared_ptr<const ColumnNames> m_columns;
};

} // namespace tessaly::db
