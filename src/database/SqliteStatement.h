#pragma once

#include "tessaly_database_export.h"

#include "ColumnNames.h"
#include "Recordset.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace tessaly::db {

class RowReader;
class SqliteDatabase;

// One prepared statement, kept for reuse: every run binds afresh and leaves
// the statement reset with its bindings cleared, also when it fails, so a
// cached statement never holds a read lock or a value of an earlier call.
class TESSALY_DATABASE_EXPORT SqliteStatement
{
public:
    // Throws a provider error when `sql` does not hold exactly one statement.
    SqliteStatement(SqliteDatabase &database, const QString &sql);

    int parameterCount() const;
    // Whether the statement has result columns (a SELECT, a pragma that
    // answers, a statement with RETURNING).
    bool returnsRows() const;

    // Binds `parameters` to ?1..?N: a placeholder beyond the values given binds
    // Null and values beyond the statement's placeholders are ignored. Then
    // runs the statement to its end and returns its rows. A failure throws a
    // provider error of `context` and the engine's message.
    Recordset run(const QList<Value> &parameters, const QString &context = {});
    // The same for step `step` of procedure `procedure`; the context of a
    // failure is only written when one happens.
    Recordset run(const QList<Value> &parameters, const QString &procedure, int step);
    // The same runs with the rows handed to `reader` as they are stepped
    // through, each cell read from SQLite when the reader asks for it.
    void read(const QList<Value> &parameters, RowReader &reader, const QString &context = {});
    void read(const QList<Value> &parameters, RowReader &reader, const QString &procedure, int step);

private:
    class Row;
    // Binds, steps to the end and calls onRow() on each row.
    template<class Context, class OnRow>
    void step(const QList<Value> &parameters, const Context &context, OnRow onRow);
    template<class Context>
    Recordset runWith(const QList<Value> &parameters, const Context &context);
    template<class Context>
    void readWith(const QList<Value> &parameters, RowReader &reader, const Context &context);
    struct Finalizer
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    void bind(int index, const Value &value);
    QList<Value> currentRow();
    // The cell `column` of the current row, as a value and as toText gives it.
    Value cell(int column);
    QString cellText(int column);
    QString sharedText(int column, const char *utf8, int bytes);
    // The result's column names, read again only after SQLite prepared the
    // statement anew (a changed schema may change them).
    std::shared_ptr<const ColumnNames> columnNames();

    SqliteDatabase &m_database;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    // UTF-8 of the texts bound in the current run, one per placeholder,
    // kept for the next runs so that binding allocates nothing once warm.
    std::vector<QByteArray> m_texts;
    // The last text read from each result column, with its UTF-8: a cell
    // holding the bytes of the cell above shares its text, so that a column
    // repeating one value down the rows (a request's number, a save's
    // dates, a unit) makes one text, not one per row.
    struct ColumnText
    {
        std::string utf8;
        QString text;
    };
    std::vector<ColumnText> m_lastTexts;
    std::shared_ptr<const ColumnNames> m_columns;
    int m_columnsPrepared = -1;
};

} // namespace tessaly::db
