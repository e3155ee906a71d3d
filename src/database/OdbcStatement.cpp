#include "OdbcStatement.h"

#include "DatabaseErrors.h"
#include "OdbcConnection.h"

#include "OdbcApi.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cstring>

namespace tessaly::db {

namespace {

// Texts declared at most this long are read into bound buffers; longer or
// unbounded ones with SQLGetData.
constexpr SQLULEN BoundTextLimit = 255;
// Above this many UTF-16 units a text goes as a long text (SQL Server's
// nvarchar(max)); below, as a wide varchar of its own length.
constexpr qsizetype LongTextParameter = 4000;
constexpr SQLLEN LongReadUnits = 4096;
constexpr SQLLEN DecimalUnits = 64;

enum class CellKind { Integer, Real, Decimal, Date, Time, Timestamp, Text, LongText };

CellKind kindOf(SQLSMALLINT type, SQLULEN size)
{
    switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return CellKind::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return CellKind::Real;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return CellKind::Decimal;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return CellKind::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return CellKind::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return CellKind::Timestamp;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return size > 0 && size <= BoundTextLimit ? CellKind::Text : CellKind::LongText;
    default:
        // Long texts, binary, GUIDs and the server's own types: as text.
        return CellKind::LongText;
    }
}

SQLSMALLINT cTypeOf(CellKind kind)
{
    switch (kind) {
    case CellKind::Integer:
        return SQL_C_SBIGINT;
    case CellKind::Real:
        return SQL_C_DOUBLE;
    case CellKind::Date:
        return SQL_C_TYPE_DATE;
    case CellKind::Time:
        return SQL_C_TYPE_TIME;
    case CellKind::Timestamp:
        return SQL_C_TYPE_TIMESTAMP;
    case CellKind::Decimal:
    case CellKind::Text:
    case CellKind::LongText:
        return SQL_C_WCHAR;
    }
    return SQL_C_WCHAR;
}

// Bytes of the bound buffer for a cell of this kind.
SQLLEN bufferBytes(CellKind kind, SQLULEN size)
{
    switch (kind) {
    case CellKind::Integer:
        return sizeof(SQLBIGINT);
    case CellKind::Real:
        return sizeof(SQLDOUBLE);
    case CellKind::Date:
        return sizeof(SQL_DATE_STRUCT);
    case CellKind::Time:
        return sizeof(SQL_TIME_STRUCT);
    case CellKind::Timestamp:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case CellKind::Decimal:
        return DecimalUnits * SQLLEN(sizeof(SQLWCHAR));
    case CellKind::Text:
        // A character beyond the basic plane takes two UTF-16 units.
        return SQLLEN(2 * size + 1) * SQLLEN(sizeof(SQLWCHAR));
    case CellKind::LongText:
        return 0;
    }
    return 0;
}

QString wideText(const void *data, SQLLEN bytes)
{
    return QString::fromUtf16(static_cast<const char16_t *>(data), bytes / SQLLEN(sizeof(SQLWCHAR)));
}

Value decimalValue(const QString &text, SQLSMALLINT scale)
{
    const QString trimmed = text.trimmed();
    if (scale == 0) {
        bool ok = false;
        const qlonglong whole = trimmed.toLongLong(&ok);
        if (ok)
            return Value(int64_t(whole));
    }
    bool ok = false;
    const double real = QLocale::c().toDouble(trimmed, &ok);
    return ok ? Value(real) : Value(trimmed);
}

// The date that automation dates give a time of day alone.
const QDate TimeOnlyDate(1899, 12, 30);

Value cellValue(CellKind kind, const void *data, SQLLEN indicator, SQLSMALLINT scale)
{
    switch (kind) {
    case CellKind::Integer:
        return Value(int64_t(*static_cast<const SQLBIGINT *>(data)));
    case CellKind::Real:
        return Value(double(*static_cast<const SQLDOUBLE *>(data)));
    case CellKind::Decimal:
        return decimalValue(wideText(data, indicator), scale);
    case CellKind::Date: {
        const auto *d = static_cast<const SQL_DATE_STRUCT *>(data);
        return Value(QDateTime(QDate(d->year, d->month, d->day), QTime(0, 0)));
    }
    case CellKind::Time: {
        const auto *t = static_cast<const SQL_TIME_STRUCT *>(data);
        return Value(QDateTime(TimeOnlyDate, QTime(t->hour, t->minute, t->second)));
    }
    case CellKind::Timestamp: {
        const auto *t = static_cast<const SQL_TIMESTAMP_STRUCT *>(data);
        return Value(QDateTime(QDate(t->year, t->month, t->day),
                               QTime(t->hour, t->minute, t->second, int(t->fraction / 1000000))));
    }
    case CellKind::Text:
    case CellKind::LongText:
        return Value(wideText(data, indicator));
    }
    return Value::null();
}

// One parameter as the driver reads it: its C and SQL types and its buffer.
// A number or date-time is held in the binding itself; a text is read by
// the driver where the value keeps it, which outlives the run.
struct Binding
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    quint64 held[3] = {}; // 8-byte aligned, room for a timestamp
    const void *text = nullptr;
    SQLLEN bufferBytes = 0;
    SQLLEN indicator = SQL_NULL_DATA;

    SQLPOINTER buffer() { return text ? const_cast<void *>(text) : static_cast<void *>(held); }

    template<typename T>
    void hold(const T &value)
    {
        static_assert(sizeof value <= sizeof held);
        std::memcpy(held, &value, sizeof value);
        bufferBytes = indicator = sizeof value;
    }
};

// A date-time to the millisecond: "yyyy-mm-dd hh:mm:ss.fff".
void asTimestamp(Binding &b)
{
    b.cType = SQL_C_TYPE_TIMESTAMP;
    b.sqlType = SQL_TYPE_TIMESTAMP;
    b.columnSize = 23;
    b.digits = 3;
}

SQL_TIMESTAMP_STRUCT timestampOf(const QDateTime &when)
{
    SQL_TIMESTAMP_STRUCT t{};
    t.year = SQLSMALLINT(when.date().year());
    t.month = SQLUSMALLINT(when.date().month());
    t.day = SQLUSMALLINT(when.date().day());
    t.hour = SQLUSMALLINT(when.time().hour());
    t.minute = SQLUSMALLINT(when.time().minute());
    t.second = SQLUSMALLINT(when.time().second());
    t.fraction = SQLUINTEGER(when.time().msec()) * 1000000u;
    return t;
}

// Text as UTF-16, a long text (SQL Server's nvarchar(max)) past 4,000 units.
// The driver reads the value's own characters; the indicator gives their
// length, so no terminating NUL is needed.
Binding textBinding(const QString &text)
{
    Binding b;
    const qsizetype units = text.size();
    b.sqlType = units > LongTextParameter ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    b.columnSize = SQLULEN(qMax<qsizetype>(units, 1));
    static const SQLWCHAR empty[1] = {0};
    b.text = units > 0 ? static_cast<const void *>(text.constData()) : empty;
    b.bufferBytes = SQLLEN(qMax<qsizetype>(units, 1)) * SQLLEN(sizeof(SQLWCHAR));
    b.indicator = SQLLEN(units) * SQLLEN(sizeof(SQLWCHAR));
    return b;
}

Binding bindingOf(const Value &value)
{
    Binding b;
    switch (value.kind()) {
    case Value::Kind::Null:
        break; // a Null text
    case Value::Kind::Integer:
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.columnSize = 19;
        b.hold(SQLBIGINT(value.toInteger()));
        break;
    case Value::Kind::Real:
        b.cType = SQL_C_DOUBLE;
        b.sqlType = SQL_DOUBLE;
        b.columnSize = 15;
        b.hold(SQLDOUBLE(value.toDouble()));
        break;
    case Value::Kind::DateTime:
        asTimestamp(b);
        // A date-time that holds none is a Null timestamp.
        if (value.toDateTime().isValid())
            b.hold(timestampOf(value.toDateTime()));
        break;
    case Value::Kind::Text:
        return textBinding(*value.text());
    }
    return b;
}

// Closes the cursor, unbinds the columns and drops the parameters when a run
// ends, however it ends, so that the next run starts clean.
class RunGuard
{
public:
    explicit RunGuard(SQLHSTMT statement) : m_statement(statement) {}
    ~RunGuard()
    {
        SQLFreeStmt(m_statement, SQL_CLOSE);
        SQLFreeStmt(m_statement, SQL_UNBIND);
        SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
    }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    SQLHSTMT m_statement;
};

} // namespace

struct OdbcStatement::Column
{
    QString name;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT scale = 0;
    CellKind kind = CellKind::LongText;
    bool bound = false;
    std::vector<quint64> buffer; // 8-byte aligned for every C type
    SQLLEN indicator = 0;
};

OdbcStatement::OdbcStatement(OdbcConnection &connection, const QString &sql) : m_connection(connection)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &m_handle))) {
        m_handle = SQL_NULL_HSTMT;
        throw connection.diagnostics().error(QStringLiteral("Cannot make a statement"));
    }
    QList<SQLWCHAR> text(sql.size() + 1, 0);
    std::copy(sql.utf16(), sql.utf16() + sql.size(), text.begin());
    if (!SQL_SUCCEEDED(SQLPrepareW(m_handle, text.data(), SQLINTEGER(sql.size())))) {
        const DatabaseException error = diagnostics().error(QString());
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
        throw error;
    }
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumParams(m_handle, &count))) {
        const DatabaseException error = diagnostics().error(QString());
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
        throw error;
    }
    m_parameterCount = count;
    m_getDataExtensions = connection.infoMask(SQL_GETDATA_EXTENSIONS);
}

void OdbcStatement::setQueryTimeout(int seconds)
{
    if (!SQL_SUCCEEDED(SQLSetStmtAttrW(m_handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0)))
        fail(QStringLiteral("Cannot set the statement's time-out"));
}

OdbcStatement::~OdbcStatement()
{
    if (m_handle != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
}

OdbcDiagnostics OdbcStatement::diagnostics() const { return OdbcDiagnostics::read(SQL_HANDLE_STMT, m_handle); }

void OdbcStatement::fail(const QString &context) const { throw diagnostics().error(context); }

Recordset OdbcStatement::run(const QList<Value> &parameters, bool readRows)
{
    const RunGuard guard(m_handle);
    // The driver reads the buffers when the statement executes.
    // Every binding is made before any address is taken, and the vector is
    // not resized after.
    std::vector<Binding> bindings;
    bindings.reserve(size_t(parameters.size()));
    for (const Value &value : parameters)
        bindings.push_back(bindingOf(value));
    for (size_t i = 0; i < bindings.size(); ++i) {
        Binding &b = bindings[i];
        const auto number = SQLUSMALLINT(i + 1);
        if (!SQL_SUCCEEDED(SQLBindParameter(m_handle, number, SQL_PARAM_INPUT, b.cType, b.sqlType, b.columnSize,
                                            b.digits, b.buffer(), b.bufferBytes, &b.indicator)))
            fail(QStringLiteral("Cannot bind parameter %1").arg(number));
    }

    SQLRETURN rc = SQLExecute(m_handle);
    if (rc == SQL_NO_DATA)
        return {};
    if (!SQL_SUCCEEDED(rc))
        fail(QString());

    // A procedure may answer with row counts and several results; the first
    // one with columns is the call's rows, a failure in any of them fails it.
    Recordset first;
    bool haveRows = false;
    for (;;) {
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(m_handle, &columns)))
            fail(QString());
        if (readRows && columns > 0 && !haveRows) {
            first = readResult();
            haveRows = true;
        }
        rc = SQLMoreResults(m_handle);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(QString());
    }
    first.moveFirst();
    return first;
}

std::vector<OdbcStatement::Column> OdbcStatement::describeColumns()
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_handle, &count)))
        fail(QString());
    std::vector<Column> columns(size_t(count), Column{});
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = 0;
        Column &column = columns[c - 1];
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_handle, c, name, 256, &nameLength, &column.type, &column.size,
                                           &column.scale, &nullable)))
            fail(QStringLiteral("Cannot describe column %1").arg(c));
        column.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), qMin<SQLSMALLINT>(nameLength, 255));
        column.kind = kindOf(column.type, column.size);
    }

    // Without SQL_GD_ANY_COLUMN, SQLGetData may read only columns after the
    // last bound one: then nothing is bound past the first long column.
    const bool anyColumn = (m_getDataExtensions & SQL_GD_ANY_COLUMN) != 0;
    bool longSeen = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        Column &column = columns[c];
        if (column.kind == CellKind::LongText) {
            longSeen = true;
            continue;
        }
        if (longSeen && !anyColumn)
            continue;
        const SQLLEN bytes = bufferBytes(column.kind, column.size);
        column.buffer.resize(bytes / 8 + 1);
        if (!SQL_SUCCEEDED(SQLBindCol(m_handle, SQLUSMALLINT(c + 1), cTypeOf(column.kind), column.buffer.data(),
                                      bytes, &column.indicator)))
            fail(QStringLiteral("Cannot bind column %1").arg(column.name));
        column.bound = true;
    }
    return columns;
}

Value OdbcStatement::readLongCell(SQLUSMALLINT column, bool &ok)
{
    // One buffer for every long cell of the statement, not one per cell.
    std::vector<SQLWCHAR> &buffer = m_longBuffer;
    buffer.resize(size_t(LongReadUnits));
    const SQLLEN bytes = LongReadUnits * SQLLEN(sizeof(SQLWCHAR));
    const SQLLEN pieceUnits = LongReadUnits - 1; // a piece ends with a NUL
    QString text;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_handle, column, SQL_C_WCHAR, buffer.data(), bytes, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            ok = false;
            return {};
        }
        if (indicator == SQL_NULL_DATA)
            return Value::null();
        const bool more = rc == SQL_SUCCESS_WITH_INFO
            && (indicator == SQL_NO_TOTAL || indicator > pieceUnits * SQLLEN(sizeof(SQLWCHAR)));
        const SQLLEN units = more ? pieceUnits : indicator / SQLLEN(sizeof(SQLWCHAR));
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data()), units);
        if (!more)
            break;
    }
    return Value(text);
}

Value OdbcStatement::readCell(SQLUSMALLINT number, const Column &column)
{
    if (column.kind == CellKind::Text || column.kind == CellKind::LongText || column.kind == CellKind::Decimal) {
        bool ok = true;
        const Value text = readLongCell(number, ok);
        if (!ok)
            fail(QStringLiteral("Cannot read column %1").arg(column.name));
        return column.kind == CellKind::Decimal && !text.isNull() ? decimalValue(text.toText(), column.scale) : text;
    }
    quint64 buffer[4] = {};
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(m_handle, number, cTypeOf(column.kind), buffer, sizeof buffer, &indicator)))
        fail(QStringLiteral("Cannot read column %1").arg(column.name));
    return indicator == SQL_NULL_DATA ? Value::null() : cellValue(column.kind, buffer, indicator, column.scale);
}

Recordset OdbcStatement::readResult()
{
    const std::vector<Column> columns = describeColumns();
    QStringList names;
    for (const Column &column : columns)
        names << column.name;
    // The names and their index are kept while the statement gives the same.
    if (!m_columns || m_columns->names() != names)
        m_columns = std::make_shared<const ColumnNames>(std::move(names));

    const bool boundReadable = (m_getDataExtensions & SQL_GD_BOUND) != 0;
    QList<QList<Value>> rows;
    for (;;) {
        const SQLRETURN rc = SQLFetch(m_handle);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(QString());
        QList<Value> row;
        row.reserve(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column &column = columns[c];
            if (column.bound) {
                if (column.indicator == SQL_NULL_DATA) {
                    row.append(Value::null());
                    continue;
                }
                const SQLLEN capacity = bufferBytes(column.kind, column.size);
                const bool isText = column.kind == CellKind::Text || column.kind == CellKind::Decimal;
                const bool truncated = isText
                    && (column.indicator == SQL_NO_TOTAL
                        || column.indicator > capacity - SQLLEN(sizeof(SQLWCHAR)));
                if (!truncated) {
                    row.append(cellValue(column.kind, column.buffer.data(), column.indicator, column.scale));
                    continue;
                }
                // The driver declared the column shorter than its value.
                if (!boundReadable)
                    throw DatabaseError::providerError(QStringLiteral("The value of column %1 is longer than the "
                                                                      "driver declared it and cannot be read whole.")
                                                           .arg(column.name),
                                                       EngineCode::odbc(QStringLiteral("01004")));
            }
            row.append(readCell(SQLUSMALLINT(c + 1), column));
        }
        rows.append(std::move(row));
    }
    SQLFreeStmt(m_handle, SQL_UNBIND);
    return Recordset(m_columns, std::move(rows));
}

} // namespace tessaly::db
