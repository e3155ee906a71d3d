#pragma once

#include "tessaly_database_export.h"

#include "Engine.h"
#include "OdbcConnection.h"
#include "OdbcConnectionString.h"
#include "OdbcEnvironment.h"
#include "OdbcStatement.h"
#include "ServerDialect.h"

#include <QHash>
#include <QString>

#include <memory>

namespace tessaly::db {

// A server database reached through the ODBC driver manager (unixODBC).
//
// The driver comes from the logon (the component's server settings); which
// kind of driver it is decides the keywords of the connection string. Once
// connected, the server's own name for itself (SQL_DBMS_NAME) decides the
// dialect: T-SQL for SQL Server, PostgreSQL's for PostgreSQL; any other
// server is refused.
//
// Statements are prepared once per connection and kept by their text, as the
// embedded engine keeps its statements. Transactions are the driver's
// manual-commit mode on the one connection.
//
// When the link to the server breaks, the failing call throws and every later
// call throws too, naming the lost connection: nothing can be reported as
// done on a connection that is gone. A new engine connects afresh (the
// Connection makes one on its next call outside a transaction).
//
// Each session waits at most the logon's lock time-out for a lock another
// session holds, and each call runs at most its statement time-out: a save
// behind another workstation's lock fails instead of freezing the window.
//
// PostgreSQL's text holds no NUL character, and psqlODBC cuts a value at the
// first one without a word: a statement with such a text value is refused
// before anything is sent, so no value is ever stored cut short.
class TESSALY_DATABASE_EXPORT OdbcEngine : public Engine
{
public:
    // Throws a provider error naming the server and the driver, with the
    // driver's message, when the connection cannot be made. No error ever
    // holds the password.
    explicit OdbcEngine(OdbcLogon logon);
    ~OdbcEngine() override;

    const Dialect &dialect() const override { return *m_dialect; }
    // The server's name for itself, as the driver reports it.
    const QString &serverName() const { return m_serverName; }

    // The scope changes nothing here: this engine sets no savepoints of its
    // own, and psqlODBC undoes the whole transaction on an error
    // (Protocol=7.4-1).
    void beginTrans(FailureScope scope) override;
    void commitTrans() override;
    void rollbackTrans() override;
    bool inTransaction() const override { return m_inTransaction; }
    bool isLost() const override { return m_lost; }
    void probe() override;

    Recordset execute(const QString &sql, const QList<Value> &parameters) override;
    Recordset callProcedure(const QString &database, const QString &procedure, const QList<Value> &parameters,
                            CallResult result) override;
    // Each row is made straight from the driver's buffers into the reader.
    void readQuery(const QString &sql, const QList<Value> &parameters, RowReader &reader) override;
    void readProcedure(const QString &database, const QString &procedure, const QList<Value> &parameters,
                       RowReader &reader) override;

private:
    Recordset run(const QString &sql, const QList<Value> &parameters, bool readRows);
    // Calls use(statement) on the prepared statement of `sql`, with the
    // checks and the failure handling of every run.
    template<class Use>
    auto withStatement(const QString &sql, const QList<Value> &parameters, Use use);
    std::shared_ptr<OdbcStatement> cachedStatement(const QString &sql);
    void checkLink() const;
    // Rethrows `error`; when the link is gone, marks the engine lost first
    // and says so in the description.
    [[noreturn]] void rethrow(const DatabaseException &error);
    // Throws when the server cannot store one of the values whole.
    void checkValues(const QList<Value> &parameters) const;
    std::unique_ptr<ServerDialect> chooseDialect(const OdbcLogon &logon);
    void setSessionTimeouts(const OdbcLogon &logon);
    bool narrowTextIsUtf8(const OdbcLogon &logon);
    // The dialect's call statement, written once per procedure and kinds of
    // arguments: the save calls its procedures on every row.
    const QString &callText(const QString &database, const QString &procedure, const QList<Value> &parameters,
                            CallResult result);

    struct CallKey
    {
        QString database;
        QString procedure;
        CallResult result;
        qsizetype count;
        QString dateArguments; // "d" for a date-time argument, "-" for any other
        bool operator==(const CallKey &) const = default;
        friend size_t qHash(const CallKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.database, key.procedure, int(key.result), key.count, key.dateArguments);
        }
    };

    QString m_target;
    QString m_serverName;
    OdbcEnvironment m_environment;
    OdbcConnection m_connection;
    std::unique_ptr<ServerDialect> m_dialect;
    // Declared after the connection, so that every statement is freed before it.
    QHash<QString, std::shared_ptr<OdbcStatement>> m_statements;
    QHash<CallKey, QString> m_callTexts;
    bool m_inTransaction = false;
    bool m_lost = false;
    bool m_textHoldsNul = true; // false on PostgreSQL
    int m_queryTimeoutSeconds = 0; // given to each statement where the driver keeps it
};

} // namespace tessaly::db
