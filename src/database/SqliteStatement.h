#pragma once

#include "tessaly_database_export.h"

#include "ColumnNames.h"
#include "Recordset.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <QByteArray>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace tessaly::db {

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

private:
    template<class Context>
    Recordset runWith(const QList<Value> &parameters, const Context &context);
    struct Finalizer
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    void bind(int index, const Value &value);
    QList<Value> currentRow() const;
    // The result's column names, read again only after SQLite prepared the
    // statement anew (a changed schema may change them).
    std::shared_ptr<const ColumnNames> columnNames();

    SqliteDatabase &m_database;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    // UTF-8 of the texts bound in the current run, one per placeholder,
    // kept for the next runs so that binding allocates nothing once warm.
    std::vector<QByteArray> m_texts;
    std::shared_ptr<const ColumnNames> m_columns;
    int m_columnsPrepared = -1;
};

} // namespace tessaly::db
