#pragma once

#include "tessaly_database_export.h"

#include "Dialect.h"
#include "FailureScope.h"
#include "Recordset.h"
#include "Value.h"

#include <QList>
#include <QString>

namespace tessaly::db {

class RowReader;

// One open database session behind a Connection: the embedded SQLite
// laboratory, or a server reached through ODBC. An engine is
// open from construction to destruction; destroying it rolls back any
// transaction still running. Failures are DatabaseExceptions: automation
// errors whose descriptions carry the database's own message, with the
// engine's own code (an EngineCode) beside it.
class TESSALY_DATABASE_EXPORT Engine
{
public:
    virtual ~Engine() = default;

    virtual const Dialect &dialect() const = 0;

    // BEGIN while a transaction runs is an error, as are COMMIT and ROLLBACK
    // without one. `scope` says what a failing call inside it undoes.
    virtual void beginTrans(FailureScope scope) = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;
    virtual bool inTransaction() const = 0;

    // Whether the link to the database is known to be gone: a call found it
    // broken. Such an engine refuses every call; its Connection replaces it.
    virtual bool isLost() const { return false; }
    // Asks the database whether the link still works, with the cheapest
    // round trip it has; a broken link makes the engine lost (and throws).
    // The embedded engine has no link to lose.
    virtual void probe() {}

    // One statement with "?" placeholders, exactly one value per placeholder.
    virtual Recordset execute(const QString &sql, const QList<Value> &parameters) = 0;
    // A procedure of the laboratory with exactly these arguments, in order.
    // With CallResult::Nothing the result is empty. A failing call leaves
    // nothing of itself, inside a transaction or not (in a transaction of
    // FailureScope::Transaction, nothing of the transaction either).
    virtual Recordset callProcedure(const QString &database, const QString &procedure,
                                    const QList<Value> &parameters, CallResult result) = 0;

    // The same statement and call with their rows handed to `reader` as they
    // are read (RowReader), not returned. An engine that reads no other way
    // reads the result whole first and then hands its rows over.
    virtual void readQuery(const QString &sql, const QList<Value> &parameters, RowReader &reader);
    virtual void readProcedure(const QString &database, const QString &procedure, const QList<Value> &parameters,
                               RowReader &reader);
};

} // namespace tessaly::db
