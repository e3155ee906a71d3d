#pragma once

#include "tessaly_database_export.h"

#include "Dialect.h"
#include "FailureScope.h"
#include "Recordset.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <memory>

namespace tessaly::db {

class Command;
class Engine;
class RowReader;

// The one connection the component shares between all its database calls.
// Opening picks the engine from the connection string: a Data Source of the
// form "sqlite:FOLDER" opens the embedded laboratory in FOLDER; anything else
// is a server reached through ODBC, with the driver the component's server
// settings name (ServerSettings).
//
// Every value reaches the engine as a bound parameter; no value is ever
// pasted into statement text.
//
// A server link that broke (the server restarted, the session was ended) is
// made again on the next call outside a transaction, with the connection
// string it was opened with; a transaction the link took with it stays
// failed and is never carried over. The common failures are described in
// words (FailureWords), the engine's text and code on the line after.
class TESSALY_DATABASE_EXPORT Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws automation error 3705 when the connection is open already, and a
    // provider error when it cannot open, with the engine's message and, for a
    // server, which server and driver failed. No error ever repeats the
    // connection string or the password.
    void open(const QString &connectionString);
    // Closing a closed connection does nothing; a running transaction rolls back.
    void close();
    bool isOpen() const;

    const Dialect &dialect() const;

    // Makes the link again when it is found broken: known lost after a failed
    // call, or, with the embedded engine never, failing a round trip asked
    // now. Returns whether it connected anew; throws the failure when the
    // server cannot be reached (the next call tries again) or the round trip
    // failed otherwise. Inside a transaction it does nothing.
    bool reconnectIfLost();

    // Transactions do not nest. Every call below throws 3704 when closed.
    void beginTrans(FailureScope scope = FailureScope::Call);
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    // One statement written in this connection's dialect, with "?"
    // placeholders, exactly one value for each.
    Recordset execute(const QString &sql, const QList<Value> &parameters = {});
    // A procedure of the laboratory contract; database is the catalogue the
    // caller names ("LABORATORY", "patient_data"), in any case. A procedure
    // that returns nothing is called as one (CallResult::Nothing) and gives
    // an empty result.
    Recordset callProcedure(const QString &database, const QString &procedure,
                            const QList<Value> &parameters, CallResult result = CallResult::Rows);
    // A command of the laboratory contract.
    Recordset run(const Command &command);
    // The same with its rows handed to `reader` as the engine reads them.
    void read(const Command &command, RowReader &reader);

private:
    // Throws automation error 3704 when the connection is closed.
    Engine &engine() const;
    // The engine for a new call: one whose link is known lost is replaced
    // first, unless a transaction still holds it.
    Engine &liveEngine();
    void reopen();

    std::unique_ptr<Engine> m_engine;
    // Kept for connecting again; never shown, cleared on close.
    QString m_connectionString;
};

// Begins on construction; rolls back on destruction unless committed or
// rolled back. Commit or roll back once: a second end throws.
class TESSALY_DATABASE_EXPORT Transaction
{
public:
    explicit Transaction(Connection &connection, FailureScope scope = FailureScope::Call);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(); // a second commit throws
    void rollback();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace tessaly::db
