#include "LaboratoryGenerator.h"

#include "DatabaseErrors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace tessaly::db {

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError::providerError(
            QStringLiteral("Cannot read the laboratory script %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// "12.3 s"
QString seconds(const QElapsedTimer &clock)
{
    return QStringLiteral("%1 s").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
}

} // namespace

LaboratoryGenerator::LaboratoryGenerator(const QString &scriptsFolder, const QString &engineFolder, int64_t requests)
    : m_requests(requests)
{
    if (requests < 1 || requests > MaxRequests)
        throw DatabaseError::providerError(
            QStringLiteral("A laboratory is generated with 1 to %1 requests; %2 is not such a number.")
                .arg(MaxRequests)
                .arg(requests));
    const QDir folder(QDir(scriptsFolder).filePath(engineFolder));
    m_once.path = folder.filePath(QStringLiteral("generate-once.sql"));
    m_once.statements = SqlScript::split(readText(m_once.path));
    m_chunk.path = folder.filePath(QStringLiteral("generate-requests.sql"));
    m_chunk.statements = SqlScript::split(readText(m_chunk.path));

    // The schema's own index statements: the load drops those indexes and
    // builds them again after, so they are made once, from what is loaded.
    static const QRegularExpression createIndex(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+IF\s+NOT\s+EXISTS\s+([\w.]+)\s+ON\s+([\w.]+))"),
        QRegularExpression::CaseInsensitiveOption);
    for (const ScriptStatement &statement : SqlScript::split(readText(folder.filePath(QStringLiteral("schema.sql"))))) {
        const QRegularExpressionMatch match = createIndex.match(statement.text);
        if (!match.hasMatch())
            continue;
        QString name = match.captured(1);
        const QString table = match.captured(2);
        // PostgreSQL names an index in the schema of its table.
        if (!name.contains(u'.') && table.contains(u'.'))
            name = table.section(u'.', 0, 0) + u'.' + name;
        m_indexes.append({name, statement.text});
    }
}

void LaboratoryGenerator::runScript(const Execute &execute, const Script &script)
{
    for (const ScriptStatement &statement : script.statements) {
        try {
            execute(statement.text, {});
        } catch (const automation::AutomationError &e) {
            throw DatabaseError::providerError(QStringLiteral("The laboratory script %1 failed at line %2: %3")
                                                   .arg(script.path)
                                                   .arg(statement.line)
                                                   .arg(e.description()),
                                               DatabaseException::codeOf(e));
        }
    }
}

void LaboratoryGenerator::run(const Execute &execute, const Progress &progress) const
{
    const auto tell = [&](const QString &line) {
        if (progress)
            progress(line);
    };
    QElapsedTimer clock;
    clock.start();

    tell(QStringLiteral("Generating %1 requests: dropping %2 indexes for the load").arg(m_requests).arg(m_indexes.size()));
    for (const Index &index : m_indexes)
        execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name), {});

    execute(QStringLiteral("CREATE TEMP TABLE tessaly_generate (requests bigint NOT NULL, first_request bigint NOT "
                           "NULL, last_request bigint NOT NULL)"),
            {});
    execute(QStringLiteral("INSERT INTO tessaly_generate (requests, first_request, last_request) VALUES (?, 0, 0)"),
            {Value(m_requests)});
    tell(QStringLiteral("Generating %1 patients and the analysers (%2)").arg((m_requests - 1) / 6 + 1).arg(seconds(clock)));
    runScript(execute, m_once);

    for (int64_t first = 1; first <= m_requests; first += ChunkSize) {
        const int64_t last = std::min(first + ChunkSize - 1, m_requests);
        tell(QStringLiteral("Generating requests %1 to %2 of %3 (%4)")
                 .arg(first)
                 .arg(last)
                 .arg(m_requests)
                 .arg(seconds(clock)));
        execute(QStringLiteral("UPDATE tessaly_generate SET first_request = ?, last_request = ?"),
                {Value(first), Value(last)});
        runScript(execute, m_chunk);
    }

    tell(QStringLiteral("Building %1 indexes (%2)").arg(m_indexes.size()).arg(seconds(clock)));
    for (const Index &index : m_indexes)
        execute(index.create, {});
    // The planner's statistics, so that lookups on the large tables take
    // their indexes from the first call.
    tell(QStringLiteral("Analysing the tables (%1)").arg(seconds(clock)));
    execute(QStringLiteral("ANALYZE"), {});
    tell(QStringLiteral("Generated %1 requests in %2").arg(m_requests).arg(seconds(clock)));
}

} // namespace tessaly::db
