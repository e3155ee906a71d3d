#pragma once

#include "tessaly_database_export.h"

#include "Dialect.h"
#include "Value.h"

#include <QList>
#include <QStringList>

#include <QString>

namespace tessaly::db {

class Command;

// A dialect of a server reached through ODBC, which also writes the
// statement that calls a procedure of the laboratory.
class TESSALY_DATABASE_EXPORT ServerDialect : public Dialect
{
public:
    // The statement calling `procedure` of catalogue `database` (empty: the
    // connection's own) with one "?" placeholder for each of `arguments`, in
    // order. The values are not in the text; their kinds may be.
    virtual QString procedureCall(const QString &database, const QString &procedure,
                                  const QList<Value> &arguments, CallResult result) const = 0;

    // The statements that set a new session's time-outs, in whole seconds
    // (0: no limit): how long a call waits for a lock another session holds,
    // and how long one call may run, where the server has a session setting
    // for it. The numbers are the component's settings, not entered values.
    virtual QStringList sessionStatements(int lockTimeoutSeconds, int statementTimeoutSeconds) const = 0;
    // Whether the statement time-out is given to each statement through the
    // driver (SQL_ATTR_QUERY_TIMEOUT) instead, for a server without a session
    // setting for it.
    virtual bool timesStatementsThroughDriver() const { return false; }

    // The statement text a command sends in this dialect.
    QString statementText(const Command &command) const;

protected:
    // "?, ?, ?" for `count` placeholders.
    static QString placeholders(int count);
};

} // namespace tessaly::db
