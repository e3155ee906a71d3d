// The laboratory scripts of every engine (db/sqlite, db/postgresql,
// db/sqlserver) read as text: each defines every table and procedure the
// component and the report templates name, procedures with the number and
// kind of arguments the component sends, and the three demos insert the same
// values. No SQL Server runs here, so this is what checks its scripts.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

QString sourceFile(const QString &relative)
{
    const QString path = tessaly::testing::TestEnvironment::sourceDir() + u'/' + relative;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// One procedure the component or a template calls: its arguments in order,
// "t" for a text, "d" for a date-time of the save.
struct Procedure
{
    const char *name;
    const char *arguments;
};

const Procedure contractProcedures[] = {
    {"Lab_Get_PatientInformation", "t"},
    {"sp_InstrumentGetAxsymSample", "tttttt"},
    {"Lab_GetResultWithCutOff", "t"},
    {"Lab_FormMaker_FillExams", "tt"},
    {"Lab_ResultEntryDLL_SaveToLogbook", "tttddt"},
    {"Lab_SaveWithCutOff", "tddttttttttt"},
    {"Lab_SaveShortFormResult", "tttttt"},
    {"Lab_UpdateDLHemaResult", "tttttt"},
    {"Lab_SetAmendmentReason", "tt"},
    {"LAB_Save_VerifyResults", "ttt"},
    {"sp_InstrumentGetHemaSampleNum", "tttt"},
    {"Lab_Report_WithCutOff", "tt"},
    {"Lab_Report_ShortForm", "tt"},
};

// Tables the component reads, by the catalogue that holds them.
const QMap<QString, QString> contractTables = {
    {"tbHospitalInfo", "patient_data"},       {"tbLabInstrumentHemaWorkList", "laboratory"},
    {"tbLabInstrumentDLHemaResult", "laboratory"}, {"tbLabLogbook", "laboratory"},
    {"tbLabMaster", "laboratory"},
    // The laboratory's settings, change trail, four-eyes refusals and
    // verifications, which the component reads when the laboratory has them.
    {"tbLabSetting", "laboratory"},           {"tbLabResultChange", "laboratory"},
    {"tbLabPersonnel", "laboratory"},         {"tbLabVerificationRefusal", "laboratory"},
    {"tbLabResultVerification", "laboratory"},
    // The saved rows and the exams' normal values the exports of verified
    // results read, and the critical values and report deliveries.
    {"tbLabResultCutOff", "laboratory"},      {"tbLabExam", "laboratory"},
    {"tbLabExamLimit", "laboratory"},         {"tbLabCriticalCall", "laboratory"},
    {"tbLabReportDelivery", "laboratory"},
    // Autoverification: its rules and decisions, the reference intervals its
    // reference rules read, and the patient's earlier verified results a
    // delta check compares.
    {"tbLabAutoVerifyRule", "laboratory"},    {"tbLabAutoVerifyDecision", "laboratory"},
    {"tbLabReferenceInterval", "laboratory"},
    {"tbLabRequest", "laboratory"},
};

QString argumentsOf(const char *name)
{
    for (const Procedure &p : contractProcedures)
        if (QString::fromLatin1(p.name).compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.arguments);
    return {};
}

// What one engine's scripts define, names in lower case.
struct Definitions
{
    QMap<QString, QString> procedures; // name -> argument kinds ("t"/"d")
    QMap<QString, QString> tables;     // name -> catalogue
};

QString kindOf(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t.startsWith(u"timestamp") || t.startsWith(u"datetime"))
        return QStringLiteral("d");
    if (t == u"text" || t.startsWith(u"nvarchar"))
        return QStringLiteral("t");
    return QStringLiteral("?") + t;
}

Definitions postgresql()
{
    Definitions d;
    const QString schema = sourceFile(QStringLiteral("db/postgresql/schema.sql"));
    static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS (\w+)\.(\w+))"));
    for (const auto &m : table.globalMatch(schema))
        d.tables.insert(m.captured(2).toLower(), m.captured(1).toLower());

    const QString procedures = sourceFile(QStringLiteral("db/postgresql/procedures.sql"));
    static const QRegularExpression function(QStringLiteral(R"(\nCREATE FUNCTION laboratory\.(\w+)\(([^)]*)\)\s*RETURNS)"));
    for (const auto &m : function.globalMatch(procedures)) {
        QString kinds;
        for (const QString &argument : m.captured(2).split(u',', Qt::SkipEmptyParts)) {
            // "in_name type [DEFAULT ...]"
            const QStringList words = argument.simplified().split(u' ');
            kinds += kindOf(words.value(1));
        }
        d.procedures.insert(m.captured(1).toLower(), kinds);
    }
    return d;
}

Definitions sqlServer()
{
    Definitions d;
    const QString schema = sourceFile(QStringLiteral("db/sqlserver/schema.sql"));
    // Each table follows the USE of its database.
    static const QRegularExpression statement(QStringLiteral(R"(USE (\w+);|CREATE TABLE dbo\.(\w+))"));
    QString database;
    for (const auto &m : statement.globalMatch(schema)) {
        if (!m.captured(1).isEmpty()) {
            database = m.captured(1).toLower();
        } else {
            d.tables.insert(m.captured(2).toLower(), database);
        }
    }

    const QString procedures = sourceFile(QStringLiteral("db/sqlserver/procedures.sql"));
    static const QRegularExpression procedure(
        QStringLiteral(R"(CREATE OR ALTER PROCEDURE dbo\.(\w+)((?:\s+@\w+ [^\n]*)*)\s*\nAS\n)"));
    static const QRegularExpression parameter(QStringLiteral(R"(@\w+ (\w+(?:\([^)]*\))?))"));
    for (const auto &m : procedure.globalMatch(procedures)) {
        QString kinds;
        for (const auto &p : parameter.globalMatch(m.captured(2)))
            kinds += kindOf(p.captured(1));
        d.procedures.insert(m.captured(1).toLower(), kinds);
    }
    return d;
}

Definitions sqlite()
{
    Definitions d;
    const QString schema = sourceFile(QStringLiteral("db/sqlite/schema.sql"));
    static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS (?:(\w+)\.)?(\w+))"));
    for (const auto &m : table.globalMatch(schema))
        d.tables.insert(m.captured(2).toLower(),
                        m.captured(1).isEmpty() ? QStringLiteral("laboratory") : m.captured(1).toLower());
    const QString procedures = sourceFile(QStringLiteral("db/sqlite/procedures.sql"));
    static const QRegularExpression step(QStringLiteral(R"(VALUES \('(\w+)', 1,)"));
    for (const auto &m : step.globalMatch(procedures))
        d.procedures.insert(m.captured(1).toLower(), QString()); // every value is text there
    return d;
}

struct EngineCase
{
    const char *name;
    Definitions (*definitions)();
    bool typedArguments;
};
void PrintTo(const EngineCase &c, std::ostream *os) { *os << c.name; }

class LaboratoryScriptsTest : public ::testing::TestWithParam<EngineCase>
{};

TEST_P(LaboratoryScriptsTest, DefineEveryProcedureWithTheArgumentsTheComponentSends)
{
    const EngineCase c = GetParam();
    const Definitions d = c.definitions();
    for (const Procedure &p : contractProcedures) {
        const QString name = QString::fromLatin1(p.name).toLower();
        ASSERT_TRUE(d.procedures.contains(name)) << p.name;
        if (c.typedArguments) {
            EXPECT_EQ(d.procedures.value(name).toStdString(), p.arguments) << p.name;
        }
    }
}

TEST_P(LaboratoryScriptsTest, DefineEveryTableTheComponentReadsInItsCatalogue)
{
    const Definitions d = GetParam().definitions();
    for (auto it = contractTables.cbegin(); it != contractTables.cend(); ++it) {
        ASSERT_TRUE(d.tables.contains(it.key().toLower())) << it.key().toStdString();
        EXPECT_EQ(d.tables.value(it.key().toLower()), it.value()) << it.key().toStdString();
    }
}

// "catalogue.table" of every table, and every procedure, sorted and joined.
std::string tablesOf(const Definitions &d)
{
    QStringList names;
    for (auto it = d.tables.cbegin(); it != d.tables.cend(); ++it)
        if (it.key() != u"tessaly_procedure") // the embedded engine's own procedure store
            names << it.value() + u'.' + it.key();
    names.sort();
    return names.join(u' ').toStdString();
}

std::string proceduresOf(const Definitions &d) { return QStringList(d.procedures.keys()).join(u' ').toStdString(); }

// Whatever one engine defines, the others define too, in the same catalogue.
TEST_P(LaboratoryScriptsTest, DefineTheSameTablesAndProceduresAsTheEmbeddedLaboratory)
{
    const Definitions embedded = sqlite();
    const Definitions d = GetParam().definitions();
    EXPECT_EQ(tablesOf(d), tablesOf(embedded));
    EXPECT_EQ(proceduresOf(d), proceduresOf(embedded));
}

INSTANTIATE_TEST_SUITE_P(Engines, LaboratoryScriptsTest,
                         ::testing::Values(EngineCase{"SQLite", &sqlite, false},
                                           EngineCase{"PostgreSQL", &postgresql, true},
                                           EngineCase{"SqlServer", &sqlServer, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The list above keeps up with what the component sends: every procedure and
// table named in the laboratory contract's code is on it.
TEST(LaboratoryContractNames, EveryNameTheComponentSendsIsListed)
{
    const QString contract = sourceFile(QStringLiteral("src/database/LabContract.cpp"));
    static const QRegularExpression procedure(QStringLiteral(R"re(QStringLiteral\("((?:Lab|LAB|sp)_\w+)"\))re"));
    static const QRegularExpression table(QStringLiteral(R"re("(tb\w+)")re"));
    int found = 0;
    for (const auto &m : procedure.globalMatch(contract)) {
        ++found;
        EXPECT_FALSE(argumentsOf(m.captured(1).toLatin1().constData()).isEmpty()) << m.captured(1).toStdString();
    }
    for (const auto &m : table.globalMatch(contract)) {
        ++found;
        EXPECT_TRUE(contractTables.contains(m.captured(1))) << m.captured(1).toStdString();
    }
    EXPECT_GE(found, 14);
}

// Every report template's procedure, with as many arguments as the template lists.
TEST(LaboratoryContractNames, EveryTemplateProcedureIsListedWithItsArguments)
{
    const QDir templates(tessaly::testing::TestEnvironment::sourceDir() + QStringLiteral("/templates"));
    const QStringList files = templates.entryList({QStringLiteral("*.RPT")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    static const QRegularExpression line(QStringLiteral(R"(^table \w+ [\w.]*\.(\w+)((?: \w+)*)\s*$)"),
                                         QRegularExpression::MultilineOption);
    for (const QString &file : files) {
        int tables = 0;
        for (const auto &m : line.globalMatch(sourceFile(QStringLiteral("templates/") + file))) {
            ++tables;
            const QString arguments = argumentsOf(m.captured(1).toLatin1().constData());
            ASSERT_FALSE(arguments.isEmpty()) << file.toStdString() << ": " << m.captured(1).toStdString();
            EXPECT_EQ(arguments.size(), m.captured(2).split(u' ', Qt::SkipEmptyParts).size())
                << file.toStdString() << ": " << m.captured(1).toStdString();
        }
        EXPECT_GE(tables, 1) << file.toStdString();
    }
}

// The texts a demo script inserts, in order: every quoted value, blanks
// around it dropped, without the embedded laboratory's date function words.
// Times of day are texts too, so the demos agree on dates as well.
QStringList demoValues(const QString &file)
{
    QStringList code;
    for (const QString &line : sourceFile(file).split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            code << line;
    static const QRegularExpression literal(QStringLiteral("N?'((?:[^']|'')*)'"));
    static const QStringList dateWords = {"now", "localtime", "-1 day", "-2 day"};
    QStringList values;
    for (const auto &m : literal.globalMatch(code.join(u'\n'))) {
        const QString value = m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")).trimmed();
        if (!dateWords.contains(value))
            values << value;
    }
    return values;
}

TEST(LaboratoryDemos, EveryEngineInsertsTheSameDemo)
{
    const QStringList embedded = demoValues(QStringLiteral("db/sqlite/demo.sql"));
    // Two requests, the worklist row and the hematology run; the analyser's
    // downloads come through the import (db/demo/downloads.astm).
    EXPECT_EQ(embedded.count(QStringLiteral("R-24-1001")), 4) << "the demo as this test knows it";
    EXPECT_EQ(demoValues(QStringLiteral("db/postgresql/demo.sql")).join(u'|').toStdString(),
              embedded.join(u'|').toStdString());
    EXPECT_EQ(demoValues(QStringLiteral("db/sqlserver/demo.sql")).join(u'|').toStdString(),
              embedded.join(u'|').toStdString());
}

// Every index of a schema as "name on table(columns)", in lower case
// without blanks or schema prefixes.
QStringList indexesOf(const QString &schema)
{
    static const QRegularExpression index(
        QStringLiteral(R"(CREATE\s+(UNIQUE\s+)?INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?([\w.]+)\s+ON\s+([\w.]+)\s*\(([^)]*)\))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression prefix(QStringLiteral(R"(\b(patient_data|laboratory|dbo)\.)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList indexes;
    for (auto it = index.globalMatch(schema); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString columns = m.captured(4);
        columns.remove(u' ');
        QString entry = QStringLiteral("%1%2 on %3(%4)").arg(m.captured(1).trimmed(), m.captured(2), m.captured(3), columns);
        entry.remove(prefix);
        indexes << entry.toLower();
    }
    indexes.sort();
    return indexes;
}

// The embedded and PostgreSQL schemas run again over laboratories in use, so
// every index is made only when missing; the generator also drops and
// rebuilds exactly these statements around its load.
TEST(LaboratoryScripts, EveryIndexIsMadeOnlyWhenMissing)
{
    static const QRegularExpression anyIndex(QStringLiteral(R"(CREATE\s+(UNIQUE\s+)?INDEX\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whenMissing(QStringLiteral(R"(CREATE\s+(UNIQUE\s+)?INDEX\s+IF\s+NOT\s+EXISTS\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const char *schema : {"db/sqlite/schema.sql", "db/postgresql/schema.sql"}) {
        const QString text = sourceFile(QString::fromLatin1(schema));
        EXPECT_EQ(text.count(whenMissing), text.count(anyIndex)) << schema;
    }
}

// The three engines' laboratories have the same indexes: a lookup that an
// index serves on one engine is served on the others (the query-plan test
// checks the plans on SQLite and PostgreSQL; no SQL Server runs here).
TEST(LaboratoryScripts, EveryEngineHasTheSameIndexes)
{
    const QStringList embedded = indexesOf(sourceFile(QStringLiteral("db/sqlite/schema.sql")));
    EXPECT_GE(embedded.size(), 15);
    EXPECT_EQ(indexesOf(sourceFile(QStringLiteral("db/postgresql/schema.sql"))).join(u'\n').toStdString(),
              embedded.join(u'\n').toStdString());
    EXPECT_EQ(indexesOf(sourceFile(QStringLiteral("db/sqlserver/schema.sql"))).join(u'\n').toStdString(),
              embedded.join(u'\n').toStdString());
}

} // namespace
