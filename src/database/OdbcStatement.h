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
#include <string>
#include <vector>

namespace tessaly::db {

class OdbcConnection;
class RowReader;

// One statement prepared once on its connection and run any number of times.
// Each run binds its values afresh as typed parameters (text as wide
// characters, date-times as SQL_TYPE_TIMESTAMP), executes, reads the first
// result that has columns into a Recordset and leaves the statement closed
// and without parameters, also when the run fails.
//
// Rows are read one at a time into bound buffers for every column of a
// known, short size (numbers, dates, short texts); long texts are read with
// SQLGetData in pieces. The columns are bound once: a run whose result has
// the same columns as the one before reads into the same buffers, and only
// a result of other columns, or a failed run, binds them afresh. Where the
// server keeps a prepared statement's columns (resultColumnsAreFixed), a
// result of the same count is taken for the same columns without
// describing them again.
//
// Texts are read as UTF-8 where the connection says the driver gives its
// narrow characters so (OdbcConnection::narrowTextIsUtf8), otherwise as
// UTF-16; each cell's text is made once, from the driver's buffer. A cell
// whose bytes are those of the cell above in its column (a text, a number
// written as text, a date-time) shares that cell's value: a column repeating
// one value down the rows (a request's number, a save's dates, a unit)
// makes one text or one local date-time, not one per row.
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
    // The same run with the rows of its first result with columns handed to
    // `reader` as they are fetched, each cell made from the bound buffers
    // when the reader asks for it. A result without columns starts the
    // reader with none.
    void read(const QList<Value> &parameters, RowReader &reader);

    OdbcDiagnostics diagnostics() const;

private:
    struct Column;
    class RunGuard;
    class Row;
    // Binds and executes, then calls onResult() on the first result with
    // columns (when readRows) and passes over the others.
    template<class OnResult>
    void execute(const QList<Value> &parameters, bool readRows, OnResult onResult);
    Recordset readResult();
    // Fetches every row of the bound result, reads the cells the bound
    // buffers do not hold whole, and calls onRow() on each row.
    template<class OnRow>
    void fetchRows(OnRow onRow);
    // The cell of the row fetched last, and its text as Value::toText gives it.
    Value cell(size_t column);
    QString cellText(size_t column);
    // The value of a bound cell, shared with the cell above when their bytes
    // are equal.
    const Value &sharedCell(size_t column);
    // Binds the result's columns, unless they are the ones bound already.
    void bindColumns();
    bool sameColumns(SQLSMALLINT count);
    Value readCell(SQLUSMALLINT number, const Column &column);
    Value readLongCell(SQLUSMALLINT column, bool &ok);
    Value readLongUtf8Cell(SQLUSMALLINT column, bool &ok);
    void unbindColumns();
    [[noreturn]] void fail(const QString &context) const;

    OdbcConnection &m_connection;
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
    int m_parameterCount = 0;
    SQLUINTEGER m_getDataExtensions = 0;
    bool m_utf8 = false;
    bool m_fixedColumns = false;
    std::vector<SQLWCHAR> m_longBuffer;
    std::string m_longUtf8;
    // The columns bound, with their buffers, and their names.
    std::vector<Column> m_bound;
    // Per column, for the row fetched last: the cell read with SQLGetData
    // (a long value, or one longer than its buffer), if it was.
    std::vector<Value> m_read;
    std::vector<char> m_wasRead;
    // Per bound column, the bytes of the last cell made and its value.
    struct LastCell
    {
        bool made = false;
        std::string bytes;
        Value value;
    };
    std::vector<LastCell> m_lastCells;
    std::shared_ptr<const ColumnNames> m_columns;
};

} // namespace tessaly::db
