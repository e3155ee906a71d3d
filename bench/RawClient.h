#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::db {
class Command;
class Connection;
}

namespace tessaly::bench {

// A value bound in place: the caller's own UTF-8 bytes, NUL-ended (nothing copied), or
// Null. It must outlive the call it is bound to.
struct RawValue
{
    const char *data = nullptr;
    size_t size = 0;

    RawValue() = default; // Null
    RawValue(const std::string &text) : data(text.c_str()), size(text.size()) {}
    RawValue(const char *text) : data(text), size(std::strlen(text)) {}
    bool isNull() const { return data == nullptr; }
};

// The values of one call, as a list the caller holds (on its stack).
class RawParams
{
public:
    RawParams(const RawValue *data, size_t size) : m_data(data), m_size(size) {}
    const RawValue *begin() const { return m_data; }
    const RawValue *end() const { return m_data + m_size; }
    size_t size() const { return m_size; }
    const RawValue &operator[](size_t i) const { return m_data[i]; }

private:
    const RawValue *m_data;
    size_t m_size;
};

// The caller's own storage for the rows of a call: one text per cell, kept
// with its capacity from call to call, so that a call once warm allocates
// nothing; what a C programmer's buffers of the right size do.
class RawRows
{
public:
    size_t rows() const { return m_rows; }
    bool empty() const { return m_rows == 0; }
    size_t columns() const { return m_columns; }
    // Null, and a row or column that is not there, read as empty.
    std::string_view text(size_t row, int column) const
    {
        if (column < 0 || row >= m_rows || size_t(column) >= m_columns)
            return {};
        return m_cells[row * m_columns + size_t(column)];
    }
    bool isNull(size_t row, int column) const
    {
        return column < 0 || row >= m_rows || size_t(column) >= m_columns || m_null[row * m_columns + size_t(column)];
    }

    // The clients' side: a fresh result of `columns` columns, then each row's cells.
    void start(size_t columns)
    {
        m_columns = columns;
        m_rows = 0;
    }
    void addRow()
    {
        ++m_rows;
        if (m_cells.size() < m_rows * m_columns) {
            m_cells.resize(m_rows * m_columns);
            m_null.resize(m_rows * m_columns);
        }
    }
    void set(size_t column, const char *data, size_t size)
    {
        const size_t at = (m_rows - 1) * m_columns + column;
        m_cells[at].assign(data, size);
        m_null[at] = 0;
    }
    void setNull(size_t column)
    {
        const size_t at = (m_rows - 1) * m_columns + column;
        m_cells[at].clear();
        m_null[at] = 1;
    }

private:
    std::vector<std::string> m_cells; // row after row
    std::vector<char> m_null;
    size_t m_columns = 0;
    size_t m_rows = 0;
};

// The baseline's side of a pair: the laboratory reached through an engine's
// own client API as a careful C programmer uses it: each statement prepared
// once, its values bound in place, its columns found by name once before the
// timing and read by index into the caller's storage. What a statement is
// comes from the component's own Command (its text, or the steps of its
// procedure as the laboratory stores them), taken once before the timing
// starts, so both sides run the same SQL.
class RawClient
{
public:
    using Statement = int;

    virtual ~RawClient() = default;
    virtual Statement prepare(const db::Command &command) = 0;
    // The index of a statement's result column `name`, case ignored
    // (PostgreSQL folds names); -1 when there is none.
    virtual int column(Statement statement, const char *name) = 0;
    // Runs the statement; its rows (when it has a result) replace `into`'s.
    void run(Statement statement, std::initializer_list<RawValue> values, RawRows &into)
    {
        execute(statement, RawParams(values.begin(), values.size()), into);
    }
    void run(Statement statement, const std::vector<RawValue> &values, RawRows &into)
    {
        execute(statement, RawParams(values.data(), values.size()), into);
    }
    virtual void execute(Statement statement, RawParams values, RawRows &into) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    // Durable commits (the engine's default) or commits that wait for no
    // disk (SQLite's synchronous=OFF, PostgreSQL's synchronous_commit=off).
    virtual void setDurable(bool durable) = 0;
};

} // namespace tessaly::bench
