#pragma once

#include "tessaly_database_export.h"

#include "ServerDialect.h"

namespace tessaly::db {

// PostgreSQL through psqlODBC. The laboratory is one database (the Initial
// Catalog, folded to lower case) in which each catalogue of the contract is
// a schema: "patient_data..tbHospitalInfo" is patient_data.tbHospitalInfo and
// an empty catalogue is the schema named like the Initial Catalog. Names go
// unquoted, so the server folds them to lower case as it did when the
// laboratory was made. A procedure is a function of its schema: one that
// returns rows is set-returning and called "select * from schema.name(?, ...)",
// one that returns nothing returns void and is called "select schema.name(?, ...)".
// Arguments go untyped, as psqlODBC sends them, and the server reads them as
// the function's parameter types; a date-time argument is cast to timestamp
// (without time zone) in the call.
class TESSALY_DATABASE_EXPORT PostgresDialect : public ServerDialect
{
public:
    explicit PostgresDialect(QString initialCatalog);

    QString engineName() const override;
    QString qualifiedName(const QString &database, const QString &object) const override;
    QString selectFirstRow(const QString &columns, const QString &from, const QString &condition) const override;
    // ILIKE, with no escape character: a backslash in a pattern is a plain one.
    QString likePattern(const QString &expression) const override;
    QString tableExistsQuery() const override;
    QString tableReference(const QString &database, const QString &object) const override;
    QString procedureCall(const QString &database, const QString &procedure, const QList<Value> &arguments,
                          CallResult result) const override;
    // "SET lock_timeout = 5000" and "SET statement_timeout = 60000" (milliseconds).
    QStringList sessionStatements(int lockTimeoutSeconds, int statementTimeoutSeconds) const override;

    // A plain name unchanged (the server folds it); any other in double
    // quotes, in lower case, with inner quotes doubled.
    static QString quoteIdentifier(const QString &identifier);

private:
    QString m_initialCatalog;
};

} // namespace tessaly::db
