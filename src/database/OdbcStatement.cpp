#include "OdbcStatement.h"

#include "DatabaseErrors.h"
#include "OdbcConnection.h"

#include "OdbcApi.h"
#include "RowReader.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cstring>
#include <exception>
#include <string>

namespace tessaly::db {

namespace {

// Texts declared at most this long are read into bound buffers; longer or
// unbounded ones with SQLGetData.
constexpr SQLULEN BoundTextLimit = 255;
// Above this many UTF-16 units a text goes as a long text (SQL Server's
// nvarchar(max)); below, as a wide varchar of its own length.
constexpr qsizetype LongTextParameter = 4000;
constexpr SQLLEN LongReadUnits = 4096;
constexpr SQLLEN LongReadBytes = 4096;
constexpr SQLLEN DecimalUnits = 64;

enum class CellKind { Integer, Real, Decimal, Date, Time, Timestamp, Text, LongText };

// How the driver is asked for a text: UTF-16 (SQL_C_WCHAR) or, where it
// gives them unconverted, UTF-8 bytes (SQL_C_CHAR).
enum class TextForm { Utf16, Utf8 };

bool isText(CellKind kind) { return kind == CellKind::Text || kind == CellKind::LongText || kind == CellKind::Decimal; }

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

SQLSMALLINT cTypeOf(CellKind kind, TextForm form)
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
        break;
    }
    return form == TextForm::Utf8 ? SQL_C_CHAR : SQL_C_WCHAR;
}

// The bytes the driver ends a text with.
SQLLEN terminatorBytes(TextForm form) { return form == TextForm::Utf8 ? 1 : SQLLEN(sizeof(SQLWCHAR)); }

// Bytes of the bound buffer for a cell of this kind.
SQLLEN bufferBytes(CellKind kind, SQLULEN size, TextForm form)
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
        return form == TextForm::Utf8 ? DecimalUnits : DecimalUnits * SQLLEN(sizeof(SQLWCHAR));
    case CellKind::Text:
        // A character takes up to four bytes of UTF-8, or two UTF-16 units
        // beyond the basic plane.
        if (form == TextForm::Utf8)
            return SQLLEN(4 * size + 1);
        return SQLLEN(2 * size + 1) * SQLLEN(sizeof(SQLWCHAR));
    case CellKind::LongText:
        return 0;
    }
    return 0;
}

QString textOf(const void *data, SQLLEN bytes, TextForm form)
{
    if (form == TextForm::Utf8)
        return QString::fromUtf8(static_cast<const char *>(data), bytes);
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

Value cellValue(CellKind kind, const void *data, SQLLEN indicator, SQLSMALLINT scale, TextForm form)
{
    switch (kind) {
    case CellKind::Integer:
        return Value(int64_t(*static_cast<const SQLBIGINT *>(data)));
    case CellKind::Real:
        return Value(double(*static_cast<const SQLDOUBLE *>(data)));
    case CellKind::Decimal:
        return decimalValue(textOf(data, indicator, form), scale);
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
        return Value(textOf(data, indicator, form));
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

} // namespace

// Closes the cursor and drops the parameters when a run ends, however it
// ends, so that the next run starts clean; the columns stay bound for the
// next run, unless this one failed.
class OdbcStatement::RunGuard
{
public:
    explicit RunGuard(OdbcStatement &statement)
        : m_statement(statement), m_exceptions(std::uncaught_exceptions())
    {}
    ~RunGuard()
    {
        SQLFreeStmt(m_statement.m_handle, SQL_CLOSE);
        SQLFreeStmt(m_statement.m_handle, SQL_RESET_PARAMS);
        if (std::uncaught_exceptions() > m_exceptions)
            m_statement.unbindColumns();
    }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    OdbcStatement &m_statement;
    int m_exceptions;
};

struct OdbcStatement::Column
{
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT scale = 0;
    CellKind kind = CellKind::LongText;
    bool bound = false;
    SQLLEN capacity = 0;         // bytes of the bound buffer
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
    m_utf8 = connection.narrowTextIsUtf8();
    m_fixedColumns = connection.resultColumnsAreFixed();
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

template<class OnResult>
void OdbcStatement::execute(const QList<Value> &parameters, bool readRows, OnResult onResult)
{
    const RunGuard guard(*this);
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
        return;
    if (!SQL_SUCCEEDED(rc))
        fail(QString());

    // A procedure may answer with row counts and several results; the first
    // one with columns is the call's rows, a failure in any of them fails it.
    bool haveRows = false;
    for (;;) {
        SQLSMALLINT columns = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(m_handle, &columns)))
            fail(QString());
        if (readRows && columns > 0 && !haveRows) {
            onResult();
            haveRows = true;
        }
        rc = SQLMoreResults(m_handle);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(QString());
    }
}

Recordset OdbcStatement::run(const QList<Value> &parameters, bool readRows)
{
    Recordset first;
    execute(parameters, readRows, [&] { first = readResult(); });
    first.moveFirst();
    return first;
}

// The row fetched last, read cell by cell as the reader asks.
class OdbcStatement::Row final : public ResultRow
{
public:
    Row(OdbcStatement &statement, size_t count) : m_statement(statement), m_count(count) {}
    Value value(int column) const override
    {
        return column >= 0 && size_t(column) < m_count ? m_statement.cell(size_t(column)) : Value::null();
    }
    QString text(int column) const override
    {
        return column >= 0 && size_t(column) < m_count ? m_statement.cellText(size_t(column)) : QString();
    }

private:
    OdbcStatement &m_statement;
    size_t m_count;
};

void OdbcStatement::read(const QList<Value> &parameters, RowReader &reader)
{
    bool started = false;
    execute(parameters, true, [&] {
        bindColumns();
        // Held for the read: the reader may keep the names it was started with.
        const std::shared_ptr<const ColumnNames> names = m_columns;
        reader.start(*names);
        started = true;
        const Row row(*this, m_bound.size());
        fetchRows([&] { reader.read(row); });
    });
    if (!started) {
        static const ColumnNames none{QStringList()};
        reader.start(none);
    }
}


void OdbcStatement::unbindColumns()
{
    SQLFreeStmt(m_handle, SQL_UNBIND);
    m_bound.clear();
    m_lastCells.clear();
}

bool OdbcStatement::sameColumns(SQLSMALLINT count)
{
    if (m_bound.empty() || m_bound.size() != size_t(count) || !m_columns)
        return false;
    if (m_fixedColumns)
        return true;
    const QStringList &names = m_columns->names();
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT scale = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_handle, c, name, 256, &nameLength, &type, &size, &scale, &nullable)))
            fail(QStringLiteral("Cannot describe column %1").arg(c));
        const Column &bound = m_bound[c - 1];
        const QStringView described(reinterpret_cast<const char16_t *>(name), qMin<SQLSMALLINT>(nameLength, 255));
        if (type != bound.type || size != bound.size || scale != bound.scale || described != names.at(c - 1))
            return false;
    }
    return true;
}

void OdbcStatement::bindColumns()
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(m_handle, &count)))
        fail(QString());
    if (sameColumns(count))
        return;

    unbindColumns();
    std::vector<Column> columns(size_t(count), Column{});
    QStringList names;
    names.reserve(count);
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = 0;
        Column &column = columns[c - 1];
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_handle, c, name, 256, &nameLength, &column.type, &column.size,
                                           &column.scale, &nullable)))
            fail(QStringLiteral("Cannot describe column %1").arg(c));
        names << QString::fromUtf16(reinterpret_cast<const char16_t *>(name), qMin<SQLSMALLINT>(nameLength, 255));
        column.kind = kindOf(column.type, column.size);
    }
    // The names and their index are kept while the statement gives the same.
    if (!m_columns || m_columns->names() != names)
        m_columns = std::make_shared<const ColumnNames>(std::move(names));

    // Without SQL_GD_ANY_COLUMN, SQLGetData may read only columns after the
    // last bound one: then nothing is bound past the first long column.
    const bool anyColumn = (m_getDataExtensions & SQL_GD_ANY_COLUMN) != 0;
    const TextForm form = m_utf8 ? TextForm::Utf8 : TextForm::Utf16;
    bool longSeen = false;
    for (Column &column : columns) {
        if (column.kind == CellKind::LongText) {
            longSeen = true;
            continue;
        }
        if (longSeen && !anyColumn)
            continue;
        column.capacity = bufferBytes(column.kind, column.size, form);
        column.buffer.resize(size_t(column.capacity) / 8 + 1);
    }
    // The driver keeps the buffers' addresses: the columns are bound where
    // they stay, in the statement's own list, and only once it holds them.
    m_bound = std::move(columns);
    for (size_t c = 0; c < m_bound.size(); ++c) {
        Column &column = m_bound[c];
        if (column.buffer.empty())
            continue;
        if (!SQL_SUCCEEDED(SQLBindCol(m_handle, SQLUSMALLINT(c + 1), cTypeOf(column.kind, form), column.buffer.data(),
                                      column.capacity, &column.indicator))) {
            const QString name = m_columns->names().at(qsizetype(c));
            unbindColumns();
            fail(QStringLiteral("Cannot bind column %1").arg(name));
        }
        column.bound = true;
    }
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
    return Value(std::move(text));
}

Value OdbcStatement::readLongUtf8Cell(SQLUSMALLINT column, bool &ok)
{
    // The pieces are gathered as bytes (a piece may end within a character)
    // in one buffer for every long cell of the statement, and the text is
    // made once from all of them.
    std::string &bytes = m_longUtf8;
    bytes.clear();
    SQLLEN room = LongReadBytes;
    for (;;) {
        const size_t at = bytes.size();
        bytes.resize(at + size_t(room));
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_handle, column, SQL_C_CHAR, bytes.data() + at, room, &indicator);
        if (rc == SQL_NO_DATA) {
            bytes.resize(at);
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            ok = false;
            return {};
        }
        if (indicator == SQL_NULL_DATA)
            return Value::null();
        // A piece ends with a NUL.
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= room);
        bytes.resize(at + size_t(more ? room - 1 : indicator));
        if (!more)
            break;
        // Where the driver says what is left, the next piece takes all of it.
        room = indicator == SQL_NO_TOTAL ? LongReadBytes : indicator - (room - 1) + 1;
    }
    return Value(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

Value OdbcStatement::readCell(SQLUSMALLINT number, const Column &column)
{
    if (isText(column.kind)) {
        bool ok = true;
        const Value text = m_utf8 ? readLongUtf8Cell(number, ok) : readLongCell(number, ok);
        if (!ok)
            fail(QStringLiteral("Cannot read column %1").arg(m_columns->names().at(number - 1)));
        return column.kind == CellKind::Decimal && !text.isNull() ? decimalValue(text.toText(), column.scale) : text;
    }
    quint64 buffer[4] = {};
    SQLLEN indicator = 0;
    const TextForm form = m_utf8 ? TextForm::Utf8 : TextForm::Utf16;
    if (!SQL_SUCCEEDED(SQLGetData(m_handle, number, cTypeOf(column.kind, form), buffer, sizeof buffer, &indicator)))
        fail(QStringLiteral("Cannot read column %1").arg(m_columns->names().at(number - 1)));
    return indicator == SQL_NULL_DATA ? Value::null() : cellValue(column.kind, buffer, indicator, column.scale, form);
}

template<class OnRow>
void OdbcStatement::fetchRows(OnRow onRow)
{
    const TextForm form = m_utf8 ? TextForm::Utf8 : TextForm::Utf16;
    const SQLLEN terminator = terminatorBytes(form);
    const bool boundReadable = (m_getDataExtensions & SQL_GD_BOUND) != 0;
    const size_t count = m_bound.size();
    m_read.assign(count, Value::null());
    m_wasRead.assign(count, 0);
    m_lastCells.resize(count);
    for (;;) {
        const SQLRETURN rc = SQLFetch(m_handle);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail(QString());
        // The cells SQLGetData reads are read now, in column order, as a
        // driver without SQL_GD_ANY_ORDER requires; the bound ones when asked.
        for (size_t c = 0; c < count; ++c) {
            const Column &column = m_bound[c];
            m_wasRead[c] = 0;
            if (column.bound) {
                if (column.indicator == SQL_NULL_DATA)
                    continue;
                const bool truncated = isText(column.kind)
                    && (column.indicator == SQL_NO_TOTAL || column.indicator > column.capacity - terminator);
                if (!truncated)
                    continue;
                // The driver declared the column shorter than its value.
                if (!boundReadable)
                    throw DatabaseError::providerError(QStringLiteral("The value of column %1 is longer than the "
                                                                      "driver declared it and cannot be read whole.")
                                                           .arg(m_columns->names().at(qsizetype(c))),
                                                       EngineCode::odbc(QStringLiteral("01004")));
            }
            m_read[c] = readCell(SQLUSMALLINT(c + 1), column);
            m_wasRead[c] = 1;
        }
        onRow();
    }
}

const Value &OdbcStatement::sharedCell(size_t c)
{
    const Column &column = m_bound[c];
    const char *data = reinterpret_cast<const char *>(column.buffer.data());
    SQLLEN bytes = column.indicator;
    switch (column.kind) {
    case CellKind::Date:
        bytes = sizeof(SQL_DATE_STRUCT);
        break;
    case CellKind::Time:
        bytes = sizeof(SQL_TIME_STRUCT);
        break;
    case CellKind::Timestamp:
        bytes = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    default:
        break;
    }
    LastCell &last = m_lastCells[c];
    if (!last.made || last.bytes.size() != size_t(bytes) || std::memcmp(last.bytes.data(), data, size_t(bytes)) != 0) {
        last.bytes.assign(data, size_t(bytes));
        last.made = true;
        last.value = cellValue(column.kind, data, column.indicator, column.scale,
                               m_utf8 ? TextForm::Utf8 : TextForm::Utf16);
    }
    return last.value;
}

Value OdbcStatement::cell(size_t c)
{
    if (m_wasRead[c])
        return m_read[c];
    const Column &column = m_bound[c];
    if (column.indicator == SQL_NULL_DATA)
        return Value::null();
    switch (column.kind) {
    case CellKind::Integer:
    case CellKind::Real:
        return cellValue(column.kind, column.buffer.data(), column.indicator, column.scale, TextForm::Utf16);
    default:
        return sharedCell(c);
    }
}

QString OdbcStatement::cellText(size_t c)
{
    if (!m_wasRead[c] && m_bound[c].indicator != SQL_NULL_DATA
        && (m_bound[c].kind == CellKind::Text || m_bound[c].kind == CellKind::LongText)) {
        if (const QString *text = sharedCell(c).text())
            return *text;
    }
    return cell(c).toText();
}

Recordset OdbcStatement::readResult()
{
    bindColumns();
    const size_t count = m_bound.size();
    QList<QList<Value>> rows;
    fetchRows([&] {
        QList<Value> row;
        row.reserve(qsizetype(count));
        for (size_t c = 0; c < count; ++c)
            row.append(cell(c));
        rows.append(std::move(row));
    });
    return Recordset(m_columns, std::move(rows));
}

} // namespace tessaly::db
