#pragma once

#include "tessaly_database_export.h"

#include "ServerDialect.h"

namespace tessaly::db {

// Transact-SQL, for SQL Server through FreeTDS or Microsoft's driver: the
// contract's three-part names as they are ("patient_data..tbHospitalInfo"),
// procedures through the ODBC call escape, "top 1" for a first row.
class TESSALY_DATABASE_EXPORT TsqlDialect : public ServerDialect
{
public:
    QString engineName() const override;
    QString qualifiedName(const QString &database, const QString &object) const override;
    QString selectFirstRow(const QString &columns, const QString &from, const QString &condition) const override;
    // LIKE follows the column's collation, which ignores case on the laboratory's server.
    QString likePattern(const QString &expression) const override;
    QString tableExistsQuery() const override;
    QString tableReference(const QString &database, const QString &object) const override;
    // "{call LABORATORY..Lab_GetResultWithCutOff(?)}", whatever the result.
    QString procedureCall(const QString &database, const QString &procedure, const QList<Value> &arguments,
                          CallResult result) const override;
    // "SET LOCK_TIMEOUT 5000" (milliseconds, -1 for no limit); SQL Server has
    // no session setting for a statement's time, which the driver keeps.
    QStringList sessionStatements(int lockTimeoutSeconds, int statementTimeoutSeconds) const override;
    bool timesStatementsThroughDriver() const override { return true; }

    // The identifier unchanged when it is a plain name, else in brackets
    // with inner "]" doubled.
    static QString quoteIdentifier(const QString &identifier);
};

} // namespace tessaly::db
