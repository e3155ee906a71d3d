#pragma once

#include "tessaly_database_export.h"

#include "SqlScript.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace tessaly::db {

// Fills a new demo laboratory with generated requests and their history:
// patients, requests and their exams, delivery marks, the analysers'
// worklists, hematology and immunoassay downloads over the years on several
// analysers, the logbook, saved results and verifications. The rows are made
// set-based by the engine's own generate-once.sql and generate-requests.sql
// (sqlite/ or postgresql/ of the scripts folder), a chunk of requests at a
// time, with the schema's indexes and triggers dropped for the load and made
// again from schema.sql afterwards: the scripts write the change trail of the
// results they save again themselves, set-based, rather than through a
// trigger's lookups row by row. Every value follows from the request's
// number, so the same number of requests gives the same rows, on both
// engines.
//
// The builders run it inside the transaction that makes the laboratory, on
// their own connection: `Execute` runs one statement with its values.
class TESSALY_DATABASE_EXPORT LaboratoryGenerator
{
public:
    using Execute = std::function<void(const QString &sql, const QList<Value> &values)>;
    using Progress = std::function<void(const QString &line)>;

    // Request numbers are 1000000 + i: they keep seven digits, apart from
    // the demo's five.
    static constexpr int64_t MaxRequests = 8999999;
    // Requests per chunk; even, so that the two requests of an order share one.
    static constexpr int64_t ChunkSize = 100000;

    // Reads the scripts of `engineFolder` ("sqlite" or "postgresql") in
    // `scriptsFolder`, so that a missing one fails before anything is made.
    // Throws a provider error for a missing script or a count out of 1..MaxRequests.
    LaboratoryGenerator(const QString &scriptsFolder, const QString &engineFolder, int64_t requests);

    int64_t requests() const { return m_requests; }

    // Generates the rows through `execute`, telling `progress` (when set)
    // each step as it begins and how long the whole run took.
    void run(const Execute &execute, const Progress &progress = {}) const;

private:
    struct Index
    {
        QString name; // as DROP INDEX names it
        QString create;
    };
    struct Trigger
    {
        QString drop;
        QString create;
    };
    struct Script
    {
        QString path;
        QList<ScriptStatement> statements;
    };

    static void runScript(const Execute &execute, const Script &script);

    int64_t m_requests;
    Script m_once;
    Script m_chunk;
    QList<Index> m_indexes;
    QList<Trigger> m_triggers;
};

} // namespace tessaly::db
