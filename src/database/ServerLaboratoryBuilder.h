#pragma once

#include "tessaly_database_export.h"

#include "LaboratoryBuilder.h"

#include <QString>
#include <QStringList>

namespace tessaly::db {

// Builds a new laboratory on a PostgreSQL server, as LaboratoryBuilder builds
// the embedded one: a database holding the schemas "laboratory" and
// "patient_data", made from postgresql/schema.sql, postgresql/procedures.sql
// and, for a demo, postgresql/demo.sql of the scripts folder.
//
// It goes through the component's own connection and ODBC engine, so the
// server is reached with the driver, options and logon the component will
// use, and nothing but the ODBC driver is needed. The scripts are cut into
// their statements (SqlScript) and run one by one in one transaction on the
// new database; when one fails, the database is dropped again and the error
// names the script and the line of the statement.
// With generated requests the demo laboratory gets them in that transaction.
class TESSALY_DATABASE_EXPORT ServerLaboratoryBuilder
{
public:
    // The database every connection of the server logs on to first: the new
    // laboratory is created from there.
    static constexpr const char *MaintenanceDatabase = "postgres";

    struct Content
    {
        bool withDemoData = false;
        QString faxFolder;      // the hospital header's fax folder; empty: as the scripts leave it
        QStringList ownScripts; // the laboratory's own SQL files, run after the shipped ones
        QString scriptsFolder = LaboratoryBuilder::scriptsFolder();
        // Generated requests added to the demo laboratory (LaboratoryGenerator),
        // in the same transaction, before the own scripts; 0: none.
        int64_t generatedRequests = 0;
        LaboratoryGenerator::Progress progress;
        // Run on the filled laboratory (given its connection string) before
        // the build counts as done: a failure of it drops the new database,
        // as a failing script does.
        std::function<void(const QString &connectionString)> finish;
    };

    // Creates the laboratory on the server that `connectionString` names, an
    // OLE DB style string as ConnSettings builds it. Its Initial Catalog
    // (LABORATORY when empty), folded to lower case, names the new database,
    // which is returned. Refuses a server that is not PostgreSQL, a database
    // that exists already (it is left as it is) and a name that is no plain
    // identifier. Throws automation errors, whose descriptions never hold the
    // password.
    static QString create(const QString &connectionString, const Content &content);

    // The database a connection string's Initial Catalog names on PostgreSQL.
    static QString databaseName(const QString &connectionString);
};

} // namespace tessaly::db
