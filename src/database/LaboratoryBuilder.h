#pragma once

#include <functional>

#include "tessaly_database_export.h"

#include "LaboratoryGenerator.h"

#include <QString>
#include <QStringList>

namespace tessaly::db {

// Generated requests for a new laboratory: how many (0: none), and who is
// told of the steps.
struct LaboratoryGeneration
{
    int64_t requests = 0;
    LaboratoryGenerator::Progress progress;
    // Run on the finished laboratory (given its connection string) before
    // the build counts as done: a failure of it leaves nothing behind, as a
    // failing script does. The demo's analyser downloads come in this way.
    std::function<void(const QString &connectionString)> finish;
};

// Builds a new embedded laboratory: FOLDER/LABORATORY.db and
// FOLDER/patient_data.db, made from the scripts of a scripts folder
// (sqlite/schema.sql, sqlite/procedures.sql and, for a demo, sqlite/demo.sql).
class TESSALY_DATABASE_EXPORT LaboratoryBuilder
{
public:
    // The folder of the laboratory scripts: $TESSALY_DB_DIR, else the source
    // tree's db folder when it exists, else the installed share/tessaly/db
    // beside the component or the program.
    static QString scriptsFolder();

    // Refuses a folder that already holds a LABORATORY.db. Each script runs in
    // one transaction; when one fails, the files made so far are removed and
    // the error names the script. `ownScripts`, paths of the laboratory's own
    // SQL files (its requests, say), run last, the same way. Throws
    // automation errors.
    //
    // `generation` with requests > 0 adds that many generated requests and
    // their history to the demo laboratory (LaboratoryGenerator) in one
    // transaction of its own, before the own scripts; it needs withDemoData.
    static void create(const QString &folder, bool withDemoData, const QString &scripts = scriptsFolder(),
                       const QStringList &ownScripts = {}, const LaboratoryGeneration &generation = {});

    // Points the hospital header of the laboratory in `folder` at the fax
    // folder `faxPath`, where exported result reports go.
    static void setFaxFolder(const QString &folder, const QString &faxPath);

    // The connection string that opens the laboratory in `folder`.
    static QString connectionString(const QString &folder);
};

} // namespace tessaly::db
