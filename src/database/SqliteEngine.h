#pragma once

#include "tessaly_database_export.h"

#include "Engine.h"
#include "SqliteDatabase.h"
#include "SqliteDialect.h"
#include "SqliteStatement.h"

#include <QHash>
#include <unordered_map>
#include <QString>

#include <memory>
#include <vector>

namespace tessaly::db {

// The embedded laboratory: FOLDER/<Initial Catalog>.db as SQLite's main
// database with FOLDER/patient_data.db attached as "patient_data".
//
// SQLite has no stored procedures, so the laboratory keeps each procedure as
// rows of main.tessaly_procedure(name, step, body): one statement per step,
// run in step order with the call's values bound to ?1..?N. A procedure's
// statements are prepared on its first call and reused by every later call
// on this connection.
class TESSALY_DATABASE_EXPORT SqliteEngine : public Engine
{
public:
    // Both files must exist: a missing laboratory is an error, never created.
    // `initialCatalog` must be a plain name (letters, digits, "_", "-", " "),
    // since it becomes a file name.
    SqliteEngine(const QString &folder, const QString &initialCatalog);
    ~SqliteEngine() override;

    static constexpr int BusyTimeoutMs = 5000;
    static QString patientDatabaseName() { return QStringLiteral("patient_data"); }

    const Dialect &dialect() const override { return m_dialect; }

    void beginTrans(FailureScope scope) override;
    void commitTrans() override;
    void rollbackTrans() override;
    bool inTransaction() const override;

    Recordset execute(const QString &sql, const QList<Value> &parameters) override;
    // The result kind does not matter here: a procedure's rows are those of
    // its last step that returns rows, none when no step does.
    Recordset callProcedure(const QString &database, const QString &procedure,
                            const QList<Value> &parameters, CallResult result) override;
    // Row by row as SQLite steps: no Recordset in between.
    void readQuery(const QString &sql, const QList<Value> &parameters, RowReader &reader) override;
    void readProcedure(const QString &database, const QString &procedure, const QList<Value> &parameters,
                       RowReader &reader) override;

private:
    using Steps = std::vector<std::unique_ptr<SqliteStatement>>;
    const Steps &procedureSteps(const QString &procedure);
    const Steps &procedureStepsByName(const QString &procedure);
    std::shared_ptr<SqliteStatement> cachedStatement(const QString &sql);
    std::shared_ptr<SqliteStatement> checkedStatement(const QString &sql, const QList<Value> &parameters);
    // Runs a procedure's steps; the rows of the last step that returns rows
    // go to `reader` when there is one, else they are returned.
    Recordset runSteps(const Steps &steps, const QList<Value> &parameters, const QString &procedure, bool ownUnit,
                       RowReader *reader = nullptr);
    // A call as the engine makes every call: refused after a failure spoiled
    // the transaction, and spoiling it when it fails in one that is undone
    // whole.
    template<class Call>
    auto guarded(Call call);
    // Refuses a call after a failure spoiled a transaction of
    // FailureScope::Transaction.
    void checkNotSpoiled() const;
    // After a failure in a transaction of FailureScope::Transaction: rolls
    // it back now and keeps it spoiled until the caller's roll-back.
    void spoil();
    bool wholeTransactionUndone() const { return m_scope == FailureScope::Transaction && inTransaction(); }

    // Declared first so that it is destroyed last, after every statement.
    SqliteDatabase m_database;
    SqliteDialect m_dialect;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_statements;
    std::unordered_map<QString, Steps> m_procedures; // by trimmed lower-case name
    // The same steps by each spelling a call used; entries of m_procedures
    // stay where they are, so the pointers stay good.
    QHash<QString, const Steps *> m_spellings;
    std::unique_ptr<SqliteStatement> m_findProcedure;
    std::unique_ptr<SqliteStatement> m_beginCall;
    std::unique_ptr<SqliteStatement> m_endCall;
    FailureScope m_scope = FailureScope::Call;
    bool m_spoiled = false;
};

} // namespace tessaly::db
