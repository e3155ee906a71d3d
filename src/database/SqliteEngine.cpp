#include "SqliteEngine.h"

#include "DatabaseErrors.h"
#include "RowReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace tessaly::db {

namespace {

constexpr qsizetype StatementCacheLimit = 200;
const QString CallSavepoint = QStringLiteral("tessaly_call");

// The Initial Catalog becomes a file name, so it may not reach outside the folder.
void checkCatalogueName(const QString &catalogue)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ -]*$"));
    if (!plain.match(catalogue).hasMatch())
        throw DatabaseError::providerError(
            QStringLiteral("The Initial Catalog \"%1\" is not a plain database name.").arg(catalogue));
}

// A laboratory file or folder that is not there: the code SQLite gives for a
// file it cannot open, checked before SQLite is asked because SQLite would
// create the file.
EngineCode missingFile() { return EngineCode::sqlite(SQLITE_CANTOPEN); }

// A laboratory file is the folder's own: a link planted in its place would
// open (and write) another database than the one the folder holds.
QString ownFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        throw DatabaseError::providerError(
            QStringLiteral("Cannot open the database file %1: it is a symbolic link (to %2), not the laboratory's own file.")
                .arg(path, info.symLinkTarget()),
            EngineCode::sqlite(SQLITE_CANTOPEN));
    return path;
}

// FOLDER/<name>.db; catalogue names are case-insensitive, file names may not be.
QString databaseFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(name + QStringLiteral(".db"));
    if (QFileInfo(exact).isFile())
        return ownFile(exact);
    const QString wanted = name + QStringLiteral(".db");
    for (const QString &entry : dir.entryList(QDir::Files | QDir::System)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return ownFile(dir.filePath(entry));
    }
    throw DatabaseError::providerError(
        QStringLiteral("Cannot open database \"%1\": the file %2 does not exist.").arg(name, exact), missingFile());
}

SqliteDatabase openLaboratory(const QString &folder, const QString &catalogue)
{
    checkCatalogueName(catalogue);
    if (!QFileInfo(folder).isDir())
        throw DatabaseError::providerError(
            QStringLiteral("Cannot open database \"%1\": the folder %2 does not exist.").arg(catalogue, folder),
            missingFile());
    return SqliteDatabase(databaseFile(folder, catalogue), SqliteDatabase::OpenMode::ExistingFile);
}

} // namespace

SqliteEngine::SqliteEngine(const QString &folder, const QString &initialCatalog)
    : m_database(openLaboratory(folder, initialCatalog)), m_dialect(initialCatalog)
{
    sqlite3_busy_timeout(m_database.handle(), BusyTimeoutMs);
    // A plan is made from the statement's text alone, never from the values
    // bound to it. Otherwise SQLite prepares a statement again on the next
    // run after every binding of a LIKE pattern to a text column (it might
    // turn the pattern's prefix into an index range): the worklist and
    // sample reads would be compiled anew on every call. The results are the
    // same either way; only the plan's choice is fixed.
    sqlite3_db_config(m_database.handle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    m_database.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Reading the journal mode reads the file header: a file that is no
    // database fails here.
    m_database.exec(QStringLiteral("PRAGMA main.journal_mode = WAL"));

    // ATTACH would create a missing file; the patient database must exist.
    const QString patientFile = databaseFile(folder, patientDatabaseName());
    SqliteStatement attach(m_database, QStringLiteral("ATTACH DATABASE ?1 AS patient_data"));
    attach.run({Value(patientFile)}, QStringLiteral("Cannot attach the patient database"));
    m_database.exec(QStringLiteral("PRAGMA patient_data.journal_mode = WAL"));
}

SqliteEngine::~SqliteEngine() = default;

bool SqliteEngine::inTransaction() const
{
    return m_spoiled || sqlite3_get_autocommit(m_database.handle()) == 0;
}

void SqliteEngine::beginTrans(FailureScope scope)
{
    if (inTransaction())
        throw DatabaseError::providerError(
            QStringLiteral("A transaction is already running; transactions do not nest."));
    // IMMEDIATE takes the write lock now, so a save never fails half-way
    // because another connection wrote first.
    m_database.exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_scope = scope;
}

void SqliteEngine::commitTrans()
{
    if (!inTransaction())
        throw DatabaseError::providerError(QStringLiteral("No transaction is running."));
    checkNotSpoiled();
    m_database.exec(QStringLiteral("COMMIT"));
}

void SqliteEngine::rollbackTrans()
{
    if (!inTransaction())
        throw DatabaseError::providerError(QStringLiteral("No transaction is running."));
    m_spoiled = false;
    // A spoiled transaction was rolled back at its failure already.
    if (sqlite3_get_autocommit(m_database.handle()) == 0)
        m_database.exec(QStringLiteral("ROLLBACK"));
}

void SqliteEngine::checkNotSpoiled() const
{
    if (m_spoiled)
        throw DatabaseError::providerError(
            QStringLiteral("A call of this transaction failed and the transaction was rolled back; "
                           "nothing more can be done in it until it is ended by a roll-back."));
}

void SqliteEngine::spoil()
{
    m_spoiled = true;
    // Best effort: SQLite may have rolled the transaction back itself.
    if (sqlite3_get_autocommit(m_database.handle()) == 0)
        sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::shared_ptr<SqliteStatement> SqliteEngine::cachedStatement(const QString &sql)
{
    if (const auto it = m_statements.constFind(sql); it != m_statements.cend())
        return *it;
    auto statement = std::make_shared<SqliteStatement>(m_database, sql);
    if (m_statements.size() >= StatementCacheLimit)
        m_statements.clear();
    m_statements.insert(sql, statement);
    return statement;
}

template<class Call>
auto SqliteEngine::guarded(Call call)
{
    checkNotSpoiled();
    const bool whole = wholeTransactionUndone();
    try {
        return call(whole);
    } catch (...) {
        if (whole)
            spoil();
        throw;
    }
}

std::shared_ptr<SqliteStatement> SqliteEngine::checkedStatement(const QString &sql, const QList<Value> &parameters)
{
    std::shared_ptr<SqliteStatement> statement = cachedStatement(sql);
    if (statement->parameterCount() != parameters.size())
        throw DatabaseError::providerError(QStringLiteral("The statement takes %1 parameters; %2 were given.")
                                               .arg(statement->parameterCount())
                                               .arg(parameters.size()));
    return statement;
}

Recordset SqliteEngine::execute(const QString &sql, const QList<Value> &parameters)
{
    return guarded([&](bool) { return checkedStatement(sql, parameters)->run(parameters); });
}

void SqliteEngine::readQuery(const QString &sql, const QList<Value> &parameters, RowReader &reader)
{
    guarded([&](bool) { checkedStatement(sql, parameters)->read(parameters, reader); });
}

const SqliteEngine::Steps &SqliteEngine::procedureSteps(const QString &procedure)
{
    // By the name as the call spells it first: a call of the contract spells
    // it the same way every time, and trimming and folding it would cost two
    // new texts per call.
    if (const auto spelt = m_spellings.constFind(procedure); spelt != m_spellings.cend())
        return **spelt;
    const Steps &steps = procedureStepsByName(procedure);
    m_spellings.insert(procedure, &steps);
    return steps;
}

const SqliteEngine::Steps &SqliteEngine::procedureStepsByName(const QString &procedure)
{
    const QString key = procedure.trimmed().toLower();
    auto it = m_procedures.find(key);
    if (it != m_procedures.end())
        return it->second;

    if (!m_findProcedure)
        m_findProcedure = std::make_unique<SqliteStatement>(
            m_database, QStringLiteral("SELECT step, body FROM main.tessaly_procedure WHERE name = ?1 ORDER BY step"));
    const Recordset bodies = m_findProcedure->run({Value(procedure.trimmed())},
                                                  QStringLiteral("Cannot read procedure %1").arg(procedure.trimmed()));
    if (bodies.recordCount() == 0)
        throw DatabaseError::providerError(
            QStringLiteral("Could not find stored procedure '%1'.").arg(procedure.trimmed()));
    Steps steps;
    for (const QList<Value> &row : bodies.rows()) {
        try {
            steps.push_back(std::make_unique<SqliteStatement>(m_database, row.at(1).toText()));
        } catch (const automation::AutomationError &e) {
            throw DatabaseError::providerError(
                QStringLiteral("%1, step %2: %3").arg(procedure.trimmed(), row.at(0).toText(), e.description()),
                DatabaseException::codeOf(e));
        }
    }
    return m_procedures.emplace(key, std::move(steps)).first->second;
}

Recordset SqliteEngine::callProcedure(const QString &database, const QString &procedure,
                                      const QList<Value> &parameters, CallResult result)
{
    // Every procedure lives in the main file, whatever catalogue the call names.
    Q_UNUSED(database);
    Q_UNUSED(result);
    return guarded([&](bool whole) {
        const Steps &steps = procedureSteps(procedure);
        // The steps of a call run in one savepoint, so that a failing step
        // leaves nothing of the call, also inside a transaction the caller
        // goes on with. A call of one step needs none: SQLite undoes a
        // failing statement by itself. Nor does a call in a transaction the
        // caller undoes whole on a failure: the failure rolls it all back.
        // Either way the savepoint's two extra statements would be paid on
        // most calls of a save.
        return runSteps(steps, parameters, procedure, steps.size() > 1 && !whole);
    });
}

void SqliteEngine::readProcedure(const QString &database, const QString &procedure, const QList<Value> &parameters,
                                 RowReader &reader)
{
    Q_UNUSED(database);
    guarded([&](bool whole) {
        const Steps &steps = procedureSteps(procedure);
        runSteps(steps, parameters, procedure, steps.size() > 1 && !whole, &reader);
    });
}

Recordset SqliteEngine::runSteps(const Steps &steps, const QList<Value> &parameters, const QString &procedure,
                                 bool ownUnit, RowReader *reader)
{
    if (ownUnit && !m_beginCall) {
        m_beginCall = std::make_unique<SqliteStatement>(m_database, QStringLiteral("SAVEPOINT ") + CallSavepoint);
        m_endCall = std::make_unique<SqliteStatement>(m_database, QStringLiteral("RELEASE ") + CallSavepoint);
    }
    if (ownUnit)
        m_beginCall->run({});
    // The step whose rows a reader takes: the last that returns rows.
    const SqliteStatement *readStep = nullptr;
    if (reader) {
        for (const auto &step : steps)
            if (step->returnsRows())
                readStep = step.get();
    }
    Recordset rows;
    try {
        int stepNumber = 0;
        for (const auto &step : steps) {
            ++stepNumber;
            if (step.get() == readStep) {
                step->read(parameters, *reader, procedure, stepNumber);
                continue;
            }
            Recordset stepRows = step->run(parameters, procedure, stepNumber);
            if (!reader && step->returnsRows())
                rows = std::move(stepRows);
        }
        if (reader && !readStep)
            reader->start(rows.columnNames()); // no step returns rows: no columns
        if (ownUnit)
            m_endCall->run({});
    } catch (...) {
        // Best effort: when SQLite has rolled the whole transaction back
        // already, there is no savepoint left to roll back to.
        if (ownUnit) {
            const QByteArray undo = QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(CallSavepoint).toUtf8();
            sqlite3_exec(m_database.handle(), undo.constData(), nullptr, nullptr, nullptr);
        }
        throw;
    }
    rows.moveFirst();
    return rows;
}

} // namespace tessaly::db
