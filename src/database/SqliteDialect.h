#pragma once

#include "tessaly_database_export.h"

#include "Dialect.h"

#include <QString>

namespace tessaly::db {

// Names in the embedded laboratory: the laboratory catalogue is SQLite's
// "main" database, any other catalogue (patient_data) an attached database of
// the same name.
class TESSALY_DATABASE_EXPORT SqliteDialect : public Dialect
{
public:
    explicit SqliteDialect(QString initialCatalog);

    QString engineName() const override;
    // An empty catalogue, or the connection's Initial Catalog in any case, is main.
    QString qualifiedName(const QString &database, const QString &object) const override;
    QString selectFirstRow(const QString &columns, const QString &from, const QString &condition) const override;
    // SQLite's LIKE ignores the case of ASCII letters and has no escape character.
    QString likePattern(const QString &expression) const override;
    QString tableExistsQuery() const override;
    QString tableReference(const QString &database, const QString &object) const override;

    // The identifier as SQLite reads it: unchanged when it is a plain name that
    // is no keyword, else in double quotes with inner quotes doubled.
    static QString quoteIdentifier(const QString &identifier);

private:
    QString m_initialCatalog;
};

} // namespace tessaly::db
