// Every lookup the component makes hits an index: the plan of every
// statement of the laboratory contract and of every step of every procedure
// reads no table that grows with the laboratory's years from end to end. The
// plans are the engines' own, on a generated laboratory large enough that
// the planner prefers an index where one serves: SQLite's program
// (EXPLAIN) as the embedded engine runs the step, with the statistics the
// generator gathered and without any, and PostgreSQL's plan (EXPLAIN (FORMAT
// JSON)) of each function's statements as the function plans them, for any
// value (generic plans).
#include "GeneratedLaboratory.h"
#include "database/Command.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "database/SqlScript.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tessaly::db::Command;
using tessaly::db::Connection;
using tessaly::db::Recordset;
using tessaly::db::Value;
using tessaly::testing::AllEngines;
using tessaly::testing::Engine;
using tessaly::testing::GeneratedLaboratory;
using tessaly::testing::TestEnvironment;
namespace Commands = tessaly::db::LabContract::Commands;

// Fifty days of requests: on PostgreSQL a day's rows are a few per cent of a
// table, so the planner weighs an index against a scan for real.
// TESSALY_QUERY_PLAN_REQUESTS asks for another number (a million, say: the
// long run that the test suite leaves out).
int64_t requests()
{
    bool ok = false;
    const int64_t asked = qEnvironmentVariable("TESSALY_QUERY_PLAN_REQUESTS").toLongLong(&ok);
    return ok && asked >= 1000 ? asked : 20000;
}

// Tables that grow with every request: none of them may be read whole.
const QSet<QString> GrowingTables = {
    QStringLiteral("tbpatient"),
    QStringLiteral("tblabrequest"),
    QStringLiteral("tblabrequestexam"),
    QStringLiteral("tblabmaster"),
    QStringLiteral("tblablogbook"),
    QStringLiteral("tblabresultcutoff"),
    QStringLiteral("tblabresultshortform"),
    QStringLiteral("tblabresultverification"),
    // A decision per result released or held by rule.
    QStringLiteral("tblabautoverifydecision"),
    QStringLiteral("tblabinstrumenthemaworklist"),
    QStringLiteral("tblabinstrumentdlhemaresult"),
    QStringLiteral("tblabinstrumentdlresult"),
    QStringLiteral("tblabresultchange"),
    QStringLiteral("tblabverificationrefusal"),
    QStringLiteral("tblabcriticalcall"),
    QStringLiteral("tblabreportdelivery"),
};
// Catalogues of a few dozen rows at most, which a plan may read whole.
const QSet<QString> SmallTables = {
    QStringLiteral("tbhospitalinfo"), QStringLiteral("tblabsection"),    QStringLiteral("tblabpersonnel"),
    QStringLiteral("tblabspecimen"),  QStringLiteral("tblabexam"),       QStringLiteral("tblabinstrument"),
    QStringLiteral("tessaly_procedure"),
    // One row per setting; the marks of the saves under way.
    QStringLiteral("tblabsetting"),   QStringLiteral("tblabresultsavemark"),
    // One row per exam with limits.
    QStringLiteral("tblabexamlimit"),
    // A few rules per exam; a few reference intervals per exam.
    QStringLiteral("tblabautoverifyrule"), QStringLiteral("tblabreferenceinterval"),
};
// PostgreSQL functions that only compute a value from their arguments.
const QSet<QString> Helpers = {
    QStringLiteral("tessaly_result_day"),
    QStringLiteral("tessaly_leading_integer"),
    QStringLiteral("tessaly_ascii_lower"),
};

std::string text(const QString &s) { return s.toStdString(); }

// The values one generated request sends; the laboratory says which.
struct Sample
{
    QString request;
    QString refNum;
    QString sampleNum;
    QString date; // MM/dd/yyyy
    QString analyser;
    QString dateTime;
};

// What each procedure is sent, in the contract's order, for the sample
// request. A procedure missing here fails the test: its plan would go
// unchecked.
QList<Value> argumentsOf(const QString &procedure, const Sample &s)
{
    const QHash<QString, QStringList> arguments = {
        {"lab_get_patientinformation", {s.request}},
        {"sp_instrumentgetaxsymsample", {"1", s.date, s.analyser, s.sampleNum, "", s.refNum}},
        {"lab_getresultwithcutoff", {s.request}},
        {"lab_formmaker_fillexams", {s.request, "0"}},
        {"lab_resultentrydll_savetologbook", {s.request, "", "MT001", s.dateTime, s.dateTime, "A-1"}},
        {"lab_savewithcutoff",
         {"A-1", s.dateTime, s.dateTime, s.request, "HBSAG", "5", "HBsAg", "0.52", "1.00", "NON-REACTIVE", "", "1"}},
        {"lab_saveshortformresult", {s.request, "TSH", "TSH", "2.5", "1", "MT001"}},
        {"lab_updatedlhemaresult", {"2", s.sampleNum, s.request, "MT001", s.date, s.analyser}},
        {"lab_setamendmentreason", {s.request, "Value read from the wrong sample"}},
        {"lab_save_verifyresults", {s.request, "MT001", "SUP01"}},
        {"sp_instrumentgethemasamplenum", {"0", s.date, s.analyser, ""}},
        {"lab_report_withcutoff", {s.request, "2"}},
        {"lab_report_shortform", {s.request, "0"}},
    };
    const auto found = arguments.constFind(procedure.toLower());
    if (found == arguments.constEnd())
        return {};
    QList<Value> values;
    for (const QString &value : *found)
        values << Value(value);
    return values;
}

// One statement to explain: what it is, its text and its values.
struct Statement
{
    QString name;
    QString sql;
    QList<Value> values;
};

class QueryPlanTest : public ::testing::TestWithParam<Engine>, public TestEnvironment
{
protected:
    void SetUp() override
    {
        m_lab = std::make_unique<GeneratedLaboratory>(*this, GetParam(), requests());
        m_conn = m_lab->connect();
        m_sample = sample();
    }

    Recordset query(const QString &sql, const QList<Value> &values = {}) { return m_conn->execute(sql, values); }

    // A request in the middle of the laboratory's history whose order's
    // hematology run carries its RefNum, with that run's sample.
    Sample sample()
    {
        Sample s;
        const Recordset request =
            query(QStringLiteral("select r.RequestNum, r.RefNum from %1 r where r.RequestNum = (select min(q.RequestNum) "
                                 "from %1 q join %2 h on h.refnum = q.RefNum where length(q.RequestNum) = 7 and "
                                 "q.RequestNum >= ?)")
                      .arg(m_lab->table(QStringLiteral("tbLabRequest")),
                           m_lab->table(QStringLiteral("tbLabInstrumentDLHemaResult"))),
                  {Value(QString::number(1000000 + requests() / 2))});
        s.request = request.field("RequestNum").toText();
        s.refNum = request.field("RefNum").toText();
        const Recordset run = query(QStringLiteral("select InstrumentID, SampleNum, Resultdate from %1 where refnum = ?")
                                        .arg(m_lab->table(QStringLiteral("tbLabInstrumentDLHemaResult"))),
                                    {Value(s.refNum)});
        s.analyser = run.field("InstrumentID").toText();
        s.sampleNum = run.field("SampleNum").toText();
        s.date = run.field("Resultdate").toDateTime().toString(QStringLiteral("MM/dd/yyyy"));
        s.dateTime = run.field("Resultdate").toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return s;
    }

    // The contract's own statements (its procedures are explained step by
    // step), and the names of the procedures it calls.
    QList<Statement> contractStatements(QSet<QString> &procedures) const
    {
        const auto &d = m_conn->dialect();
        const Sample &s = m_sample;
        tessaly::db::LabContract::CutOffRow row;
        row.requestNum = s.request;
        row.itemId = QStringLiteral("HBSAG");
        row.rowNumber = QStringLiteral("1");
        const QList<std::pair<QString, Command>> commands = {
            {"hospitalInfo", Commands::hospitalInfo(d)},
            {"patientInformation", Commands::patientInformation(d, s.request)},
            {"hemaWorkList", Commands::hemaWorkList(d, s.analyser, s.refNum)},
            {"downloadedHemaResults", Commands::downloadedHemaResults(d, s.analyser, s.refNum)},
            {"instrumentAxsymSample",
             Commands::instrumentAxsymSample(d, "1", s.date, s.analyser, s.sampleNum, "", Value(s.refNum))},
            {"resultWithCutOff", Commands::resultWithCutOff(d, s.request)},
            {"formMakerFillExams", Commands::formMakerFillExams(d, s.request, "0")},
            {"logbookHasRequest", Commands::logbookHasRequest(d, s.request)},
            {"saveToLogbook", Commands::saveToLogbook(d, s.request, "", "MT001", Value(), Value(), "A-1")},
            {"saveWithCutOff", Commands::saveWithCutOff(d, row)},
            {"saveShortFormResult",
             Commands::saveShortFormResult(d, {s.request, "TSH", "TSH", "2.5", "1", "MT001"})},
            {"updateDownloadedHemaResult",
             Commands::updateDownloadedHemaResult(d, "2", s.sampleNum, s.request, "MT001", s.date, s.analyser)},
            {"saveVerifyResults", Commands::saveVerifyResults(d, s.request, "MT001", "SUP01")},
            {"masterDeliveryMarks", Commands::masterDeliveryMarks(d, s.request)},
            {"instrumentHemaSampleNum", Commands::instrumentHemaSampleNum(d, "0", s.date, s.analyser, "")},
            {"resultReport", Commands::resultReport(d, s.request, true)},
            {"cutOffNormalValues", Commands::cutOffNormalValues(d, s.request)},
            // A delta check's earlier results of the patient.
            {"verifiedResultsOfPatient", Commands::verifiedResultsOfPatient(d, s.request, "HBSAG")},
        };
        QList<Statement> statements;
        for (const auto &[name, command] : commands) {
            if (command.isProcedure())
                procedures << command.procedure().toLower();
            else
                statements.append({QStringLiteral("LabContract::") + name, command.sql(), command.parameters()});
        }
        return statements;
    }

    std::unique_ptr<GeneratedLaboratory> m_lab;
    std::unique_ptr<Connection> m_conn;
    Sample m_sample;
};

// ---------------------------------------------------------------- SQLite

// The tables and indexes of the embedded laboratory by database and root
// page, as the engine's program opens them: "main/12" -> "tblabrequest".
QHash<QString, QString> sqliteTablesByRootPage(Connection &conn)
{
    QHash<QString, QString> tables;
    for (const QString &database : {QStringLiteral("main"), QStringLiteral("patient_data")}) {
        const Recordset rows =
            conn.execute(QStringLiteral("select tbl_name, rootpage from %1.sqlite_schema where rootpage > 0").arg(database));
        for (const QList<Value> &row : rows.rows())
            tables.insert(database + u'/' + row.at(1).toText(), row.at(0).toText().toLower());
    }
    return tables;
}

// The growing tables the engine's program for `statement` reads from end to
// end: a cursor on one of them (its table or an index of it) that starts at
// its first or last row instead of seeking. An automatic index the planner
// builds reads its table that way too.
QStringList sqliteFullScans(Connection &conn, const Statement &statement)
{
    const QHash<QString, QString> tables = sqliteTablesByRootPage(conn);
    QHash<QString, QString> databases; // "0" -> "main"
    const Recordset databaseList = conn.execute(QStringLiteral("pragma database_list"));
    for (const QList<Value> &row : databaseList.rows())
        databases.insert(row.at(0).toText(), row.at(1).toText());

    const Recordset program = conn.execute(QStringLiteral("explain ") + statement.sql, statement.values);
    const auto columnOf = [&](const char *name) {
        const int index = program.columnIndex(QString::fromLatin1(name));
        if (index < 0)
            throw std::runtime_error(std::string("EXPLAIN gave no column ") + name + ": "
                                     + program.columns().join(u',').toStdString());
        return index;
    };
    const int opcodeColumn = columnOf("opcode"), p1Column = columnOf("p1"), p2Column = columnOf("p2"),
              p3Column = columnOf("p3");
    QHash<QString, QString> cursorTable; // cursor -> table
    QStringList scans;
    for (const QList<Value> &op : program.rows()) {
        const QString opcode = op.at(opcodeColumn).toText();
        const QString p1 = op.at(p1Column).toText();
        if (opcode == u"OpenRead" || opcode == u"OpenWrite") {
            const QString root = databases.value(op.at(p3Column).toText()) + QStringLiteral("/")
                + op.at(p2Column).toText();
            cursorTable.insert(p1, tables.value(root));
        } else if ((opcode == u"Rewind" || opcode == u"Last") && GrowingTables.contains(cursorTable.value(p1))) {
            scans << cursorTable.value(p1);
        }
    }
    return scans;
}

QString sqlitePlanText(Connection &conn, const Statement &statement)
{
    QStringList lines;
    const Recordset plan = conn.execute(QStringLiteral("explain query plan ") + statement.sql, statement.values);
    for (const QList<Value> &row : plan.rows())
        lines << row.last().toText();
    return lines.join(u'\n');
}

// Every step of every procedure the embedded laboratory stores, with the
// values of its call bound as ?1..?N.
QList<Statement> sqliteProcedureSteps(Connection &conn, const Sample &sample, QSet<QString> &procedures)
{
    QList<Statement> steps;
    const Recordset rows = conn.execute(QStringLiteral("select name, step, body from tessaly_procedure order by name, step"));
    for (const QList<Value> &row : rows.rows()) {
        const QString name = row.at(0).toText();
        procedures << name.toLower();
        QList<Value> values = argumentsOf(name, sample);
        EXPECT_FALSE(values.isEmpty()) << "no sample arguments for the procedure " << text(name);
        // A step binds the call's first N values, ?1..?N.
        static const QRegularExpression placeholder(QStringLiteral(R"(\?(\d+))"));
        int used = 0;
        for (auto it = placeholder.globalMatch(row.at(2).toText()); it.hasNext();)
            used = std::max(used, it.next().captured(1).toInt());
        while (values.size() < used)
            values << Value::null();
        values = values.mid(0, used);
        steps.append({QStringLiteral("%1 step %2").arg(name, row.at(1).toText()), row.at(2).toText(), values});
    }
    return steps;
}

// --------------------------------------------------------------- PostgreSQL

// A text as a PostgreSQL literal, for the EXECUTE of a prepared statement.
QString literal(const Value &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    QString quoted = value.toText();
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// The nodes of a JSON plan that read a growing table whole: a sequential
// scan, or an index scan without an index condition.
void pgFullScans(const QJsonObject &node, QStringList &scans)
{
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    const QString relation = node.value(QStringLiteral("Relation Name")).toString().toLower();
    if (GrowingTables.contains(relation)) {
        if (type == u"Seq Scan")
            scans << relation;
        else if ((type == u"Index Scan" || type == u"Index Only Scan") && !node.contains(QStringLiteral("Index Cond")))
            scans << relation + QStringLiteral(" (whole index ") + node.value(QStringLiteral("Index Name")).toString()
                    + u')';
    }
    for (const QJsonValue &child : node.value(QStringLiteral("Plans")).toArray())
        pgFullScans(child.toObject(), scans);
}

// The plan of `statement` as PostgreSQL makes it for any value of its
// parameters, the way a function's statement is planned: prepared, with
// the generic plan forced. `types` are the parameters' types.
QJsonObject pgPlan(Connection &conn, const Statement &statement, const QStringList &types)
{
    conn.execute(QStringLiteral("set plan_cache_mode = force_generic_plan"));
    const QString prepare = types.isEmpty()
        ? QStringLiteral("prepare tessaly_plan as %1").arg(statement.sql)
        : QStringLiteral("prepare tessaly_plan (%1) as %2").arg(types.join(QStringLiteral(", ")), statement.sql);
    conn.execute(prepare);
    QStringList values;
    for (const Value &value : statement.values)
        values << literal(value);
    QJsonObject plan;
    try {
        const QString execute = values.isEmpty()
            ? QStringLiteral("explain (format json) execute tessaly_plan")
            : QStringLiteral("explain (format json) execute tessaly_plan (%1)").arg(values.join(QStringLiteral(", ")));
        const QString json = conn.execute(execute).field(0).toText();
        plan = QJsonDocument::fromJson(json.toUtf8()).array().at(0).toObject().value(QStringLiteral("Plan")).toObject();
    } catch (...) {
        conn.execute(QStringLiteral("deallocate tessaly_plan"));
        throw;
    }
    conn.execute(QStringLiteral("deallocate tessaly_plan"));
    return plan;
}

struct PgStatement
{
    Statement statement;
    QStringList types;
};

// The statements of every SQL function of the schema "laboratory", its
// arguments' names replaced by $1..$N of their types. Functions of other
// languages are the helpers (or trigger functions, which the contract does
// not call); any other fails the test.
QList<PgStatement> pgFunctionStatements(Connection &conn, const Sample &sample, QSet<QString> &procedures)
{
    const Recordset functions = conn.execute(QStringLiteral(
        "select p.proname, l.lanname, p.prosrc, p.pronargs, array_to_string(p.proargnames, ','), "
        "       oidvectortypes(p.proargtypes), p.prorettype = 'trigger'::regtype "
        "  from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_language l on l.oid = p.prolang "
        " where n.nspname = 'laboratory' order by p.proname"));
    QList<PgStatement> statements;
    for (const QList<Value> &row : functions.rows()) {
        const QString name = row.at(0).toText();
        if (Helpers.contains(name) || row.at(6).toText() == u"1" || row.at(6).toText() == u"true")
            continue;
        if (row.at(1).toText() != u"sql") {
            ADD_FAILURE() << "the function " << text(name) << " is written in " << text(row.at(1).toText())
                          << ": its statements cannot be explained one by one";
            continue;
        }
        procedures << name.toLower();
        const int arguments = int(row.at(3).toInteger());
        const QStringList names = row.at(4).toText().split(u',').mid(0, arguments);
        const QStringList types = row.at(5).toText().split(QStringLiteral(", "), Qt::SkipEmptyParts);
        QList<Value> values = argumentsOf(name, sample);
        EXPECT_FALSE(values.isEmpty()) << "no sample arguments for the function " << text(name);
        while (values.size() < arguments)
            values << Value::null();
        int step = 0;
        for (const tessaly::db::ScriptStatement &piece : tessaly::db::SqlScript::split(row.at(2).toText())) {
            QString sql = piece.text;
            for (int i = 0; i < names.size(); ++i)
                sql.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(names.at(i)))),
                            QStringLiteral("$%1").arg(i + 1));
            statements.append({{QStringLiteral("%1 statement %2").arg(name).arg(++step), sql, values.mid(0, arguments)},
                               types});
        }
    }
    return statements;
}

// ------------------------------------------------------------------- tests

// Every table of the laboratory is either growing or small, so that a new
// table cannot escape the check unnoticed.
TEST_P(QueryPlanTest, EveryTableIsGrowingOrSmall)
{
    const QString sql = GetParam() == Engine::EmbeddedSqlite
        ? QStringLiteral("select name from main.sqlite_schema where type = 'table' and name not like 'sqlite%' "
                         "union all select name from patient_data.sqlite_schema where type = 'table' "
                         "and name not like 'sqlite%'")
        : QStringLiteral("select table_name from information_schema.tables "
                         "where table_schema in ('laboratory', 'patient_data') and table_type = 'BASE TABLE'");
    const Recordset tables = query(sql);
    ASSERT_GT(tables.recordCount(), 0);
    for (const QList<Value> &row : tables.rows()) {
        const QString table = row.at(0).toText().toLower();
        EXPECT_TRUE(GrowingTables.contains(table) || SmallTables.contains(table))
            << text(table) << " is in neither list of this test";
    }
}

TEST_P(QueryPlanTest, NoStatementReadsAGrowingTableWhole)
{
    QSet<QString> called;
    const QList<Statement> contract = contractStatements(called);
    QSet<QString> explained;
    int checked = 0;

    if (GetParam() == Engine::EmbeddedSqlite) {
        const auto check = [&](const char *statistics) {
            QList<Statement> all = contract;
            all += sqliteProcedureSteps(*m_conn, m_sample, explained);
            for (const Statement &statement : all) {
                const QStringList scans = sqliteFullScans(*m_conn, statement);
                EXPECT_TRUE(scans.isEmpty())
                    << text(statement.name) << " (" << statistics << ") reads " << text(scans.join(", "))
                    << " whole; its plan:\n"
                    << text(sqlitePlanText(*m_conn, statement));
                ++checked;
            }
        };
        check("with the generator's statistics");
        // A laboratory in use has no statistics unless someone gathers them.
        query(QStringLiteral("delete from main.sqlite_stat1"));
        query(QStringLiteral("delete from patient_data.sqlite_stat1"));
        m_conn = m_lab->connect();
        check("without statistics");
    } else {
        for (const Statement &statement : contract) {
            // The contract's values reach the server as text parameters.
            QString sql = statement.sql;
            QStringList types;
            for (int i = 1; sql.contains(u'?'); ++i) {
                sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("$%1").arg(i));
                types << QStringLiteral("text");
            }
            QStringList scans;
            const QJsonObject plan = pgPlan(*m_conn, {statement.name, sql, statement.values}, types);
            pgFullScans(plan, scans);
            EXPECT_TRUE(scans.isEmpty()) << text(statement.name) << " reads " << text(scans.join(", "))
                                         << " whole; its plan:\n"
                                         << QJsonDocument(plan).toJson().toStdString();
            ++checked;
        }
        for (const PgStatement &function : pgFunctionStatements(*m_conn, m_sample, explained)) {
            QStringList scans;
            const QJsonObject plan = pgPlan(*m_conn, function.statement, function.types);
            pgFullScans(plan, scans);
            EXPECT_TRUE(scans.isEmpty()) << text(function.statement.name) << " reads " << text(scans.join(", "))
                                         << " whole; its plan:\n"
                                         << QJsonDocument(plan).toJson().toStdString();
            ++checked;
        }
    }
    // Every procedure the contract calls had its statements explained.
    for (const QString &procedure : called)
        EXPECT_TRUE(explained.contains(procedure)) << text(procedure) << " was not explained";
    EXPECT_GT(checked, int(contract.size()));
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryPlanTest, ::testing::ValuesIn(AllEngines),
                         [](const auto &info) { return tessaly::testing::engineName(info.param); });

} // namespace
