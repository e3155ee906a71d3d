#include "LaboratoryGenerator.h"

#include "DatabaseErrors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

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

// The statements of an engine's script. The cut at semicolons is
// PostgreSQL's; an SQLite trigger's body holds statements of its own between
// BEGIN and END, so for SQLite the pieces are joined again until SQLite
// itself reads a complete statement.
QList<ScriptStatement> statementsOf(const QString &script, const QString &engineFolder)
{
    QList<ScriptStatement> pieces = SqlScript::split(script);
    if (engineFolder != QLatin1String("sqlite"))
        return pieces;
    QList<ScriptStatement> statements;
    for (ScriptStatement &piece : pieces) {
        if (!statements.isEmpty() && !sqlite3_complete((statements.last().text + u';').toUtf8().constData()))
            statements.last().text += QStringLiteral(";\n") + piece.text;
        else
            statements.append(std::move(piece));
    }
    return statements;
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
    m_once.statements = statementsOf(readText(m_once.path), engineFolder);
    m_chunk.path = folder.filePath(QStringLiteral("generate-requests.sql"));
    m_chunk.statements = statementsOf(readText(m_chunk.path), engineFolder);

    // The schema's own index statements: the load drops those indexes and
    // builds them again after, so they are made once, from what is loaded.
    static const QRegularExpression createIndex(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+IF\s+NOT\s+EXISTS\s+([\w.]+)\s+ON\s+([\w.]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QList<ScriptStatement> schema =
        statementsOf(readText(folder.filePath(QStringLiteral("schema.sql"))), engineFolder);
    for (const ScriptStatement &statement : schema) {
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
    // And its triggers: they keep the change trail and the four-eyes rule
    // for rows saved one at a time. The load writes its trail rows itself,
    // set-based, so the triggers are dropped for it and made again after.
    static const QRegularExpression createTrigger(
        QStringLiteral(R"(^\s*CREATE\s+TRIGGER\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+)\s.*?\sON\s+([\w.]+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const ScriptStatement &statement : schema) {
        const QRegularExpressionMatch match = createTrigger.match(statement.text);
        if (!match.hasMatch())
            continue;
        // PostgreSQL names a trigger with its table, SQLite on its own.
        const QString drop = engineFolder == QLatin1String("postgresql")
                                 ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(match.captured(1), match.captured(2))
                                 : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(match.captured(1));
        m_triggers.append({drop, statement.text});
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

    tell(QStringLiteral("Generating %1 requests: dropping %2 indexes and %3 triggers for the load")
             .arg(m_requests)
             .arg(m_indexes.size())
             .arg(m_triggers.size()));
    for (const Index &index : m_indexes)
        execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name), {});
    for (const Trigger &trigger : m_triggers)
        execute(trigger.drop, {});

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

    tell(QStringLiteral("Building %1 indexes and %2 triggers (%3)")
             .arg(m_indexes.size())
             .arg(m_triggers.size())
             .arg(seconds(clock)));
    for (const Index &index : m_indexes)
        execute(index.create, {});
    for (const Trigger &trigger : m_triggers)
        execute(trigger.create, {});
    // The planner's statistics, so that lookups on the large tables take
    // their indexes from the first call.
    tell(QStringLiteral("Analysing the tables (%1)").arg(seconds(clock)));
    execute(QStringLiteral("ANALYZE"), {});
    tell(QStringLiteral("Generated %1 requests in %2").arg(m_requests).arg(seconds(clock)));
}

} // namespace tessaly::db
