// Each call of the laboratory contract reaches the right table or procedure
// with its values bound in order, on either engine. The procedures of this
// small laboratory record the values they receive.
#include "LaboratoryFixture.h"
#include "PgClient.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "database/RowReader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using tessaly::db::Connection;
using tessaly::db::Recordset;
using tessaly::db::Value;
namespace Lab = tessaly::db::LabContract;

// Stands in for both databases of the embedded laboratory: tables with the patient_data prefix go
// to the attached patient file, the rest to the main one. The procedure table is keyed by name and
// step, with names compared without regard to case, so a procedure may have several statements run
// in order. call_log has an integer primary key that SQLite fills in rising order, which
// lastCall() relies on to find the newest call.
const char *Schema = R"sql(
CREATE TABLE tessaly_procedure (name TEXT NOT NULL COLLATE NOCASE, step INTEGER NOT NULL, body TEXT NOT NULL,
                                PRIMARY KEY (name, step));
CREATE TABLE patient_data.tbHospitalInfo (Title TEXT, Company TEXT, address1 TEXT, FaxPath TEXT);
CREATE TABLE tbLabInstrumentHemaWorkList (InstrumentID TEXT, refnum TEXT, orderdate TEXT, SampleNumber TEXT);
CREATE TABLE tbLabInstrumentDLHemaResult (InstrumentID TEXT, refnum TEXT, Resultdate TEXT, SampleNum TEXT);
CREATE TABLE tbLabLogbook (RequestNum TEXT);
CREATE TABLE tbLabMaster (RequestNum TEXT, FaxResult TEXT, EmailResult TEXT, Other TEXT);
CREATE TABLE call_log (id INTEGER PRIMARY KEY, name TEXT, args TEXT, types TEXT);
)sql";

// The contract's procedures, with the argument types of the PostgreSQL
// laboratory's functions; the reading ones answer with a row.
struct Procedure
{
    // Spliced unescaped into the scripts, so it must hold no quote. It is also recorded in
    // call_log as a literal, which lets expectedType() find the entry again by exact spelling.
    const char *name;
    QStringList pgArguments;
    // A reading procedure gets a second statement on SQLite and a RETURN QUERY on PostgreSQL; a
    // saving one returns no rows.
    bool reads;
};

QStringList texts(int count) { return QStringList(count, QStringLiteral("text")); }

const QList<Procedure> &procedures()
{
    // Both engines' scripts and the expected types come from this one table, so an argument
    // changed here changes the generated function and the check together. The sixth argument of
    // sp_InstrumentGetAxsymSample has a default because the contract may leave it out.
    static const QList<Procedure> list = {
        {"Lab_Get_PatientInformation", texts(1), true},
        {"sp_InstrumentGetAxsymSample", texts(5) << QStringLiteral("text DEFAULT NULL"), true},
        {"Lab_GetResultWithCutOff", texts(1), true},
        {"Lab_FormMaker_FillExams", texts(2), true},
        {"Lab_ResultEntryDLL_SaveToLogbook", texts(3) << "timestamp" << "timestamp" << "text", false},
        {"Lab_SaveWithCutOff", QStringList{"text", "timestamp", "timestamp"} + texts(9), false},
        {"Lab_SaveShortFormResult", texts(6), false},
        {"Lab_UpdateDLHemaResult", texts(6), false},
        {"Lab_SetAmendmentReason", texts(2), false},
        {"LAB_Save_VerifyResults", texts(3), false},
        {"sp_InstrumentGetHemaSampleNum", texts(4), true},
    };
    return list;
}

// The widest procedure is Lab_SaveWithCutOff with 3 + 9 = 12 arguments. A wider one needs this
// raised, or its last values would go unrecorded and unchecked.
constexpr int RecordedValues = 12;

// Every procedure records its name, its first twelve values (as a JSON
// array) and their types, and returns them too.
QString recordingProcedures()
{
    // Numbered parameters let each value appear twice in one statement, once as itself and once
    // inside typeof(). SQLite reads a parameter that was not bound as Null, so a call with fewer
    // values still fills all twelve places.
    QStringList args, types;
    for (int i = 1; i <= RecordedValues; ++i) {
        args << QStringLiteral("?%1").arg(i);
        types << QStringLiteral("typeof(?%1)").arg(i);
    }
    // The quotes around the name are doubled because this body is itself stored as a string
    // literal in the procedure table. Once stored, ''%1'' has become the plain quoted name.
    const QString body = QStringLiteral("INSERT INTO call_log(name, args, types) VALUES (''%1'', json_array(")
        + args.join(u',') + QStringLiteral("), json_array(") + types.join(u',') + QStringLiteral("))");
    QString script;
    for (const Procedure &p : procedures()) {
        const QString name = QString::fromLatin1(p.name);
        // The two-argument form of arg() replaces both markers in one go, so text inserted for the
        // first is not searched for the second.
        script += QStringLiteral("INSERT INTO tessaly_procedure VALUES ('%1', 1, '%2');\n").arg(name, body.arg(name));
        // The second step answers with one row: the procedure's name, to show which one ran, and
        // its first value, to show that the parameters reach later steps too.
        if (p.reads)
            script += QStringLiteral("INSERT INTO tessaly_procedure VALUES ('%1', 2, "
                                     "'SELECT ''%1'' AS answeredBy, ?1 AS first');\n")
                          .arg(name);
    }
    return script;
}

// The same on the PostgreSQL laboratory: each of its functions replaced by
// one of the same arguments that records them (as text, with their types,
// missing ones as Null up to twelve) and the rows the demo script below gives.
QString pgRecordingLaboratory()
{
    // The serial id plays the part of SQLite's integer key, so the same newest-first query works
    // on both engines.
    QString script = QStringLiteral("CREATE TABLE laboratory.call_log (id serial PRIMARY KEY, name text, args text, types text);\n");
    for (const Procedure &p : procedures()) {
        const QString name = QString::fromLatin1(p.name);
        QStringList signature, args, types;
        for (int i = 1; i <= RecordedValues; ++i) {
            const bool given = i <= p.pgArguments.size();
            // DROP FUNCTION identifies a function by its argument types and takes no default, so
            // only the first word is kept: "text DEFAULT NULL" becomes "text". Type names in the
            // table must therefore be a single word.
            if (given)
                signature << p.pgArguments.at(i - 1).section(u' ', 0, 0);
            // Places past the last argument are padded with Null, so a function of two arguments
            // still records an array of twelve and sent() can check the tail as it does on SQLite.
            args << (given ? QStringLiteral("$%1::text").arg(i) : QStringLiteral("NULL::text"));
            // The padding's type is written as 'null', the word SQLite's typeof() gives for a
            // missing value.
            types << (given ? QStringLiteral("pg_typeof($%1)::text").arg(i) : QStringLiteral("'null'"));
        }
        // The function is dropped first because PostgreSQL does not let CREATE OR REPLACE change a
        // return type. Without IF EXISTS, a signature in the table that differs from the
        // laboratory's function is an error instead of a second overload left beside it.
        script += QStringLiteral("DROP FUNCTION laboratory.%1(%2);\n").arg(name, signature.join(u','));
        // All six markers are filled by one arg() call, so the dollar parameters and quoted text
        // put in for one marker are left alone by the others. The create uses the full argument
        // text, defaults included, unlike the drop above.
        script += QStringLiteral("CREATE FUNCTION laboratory.%1(%2) RETURNS %3 LANGUAGE plpgsql AS $$ BEGIN "
                                 "INSERT INTO laboratory.call_log(name, args, types) VALUES ('%1', "
                                 "json_build_array(%4)::text, json_build_array(%5)::text); %6 END $$;\n")
                      .arg(name, p.pgArguments.join(u','),
                           p.reads ? QStringLiteral("TABLE (answeredBy text, first text)") : QStringLiteral("void"),
                           args.join(u','), types.join(u','),
                           p.reads ? QStringLiteral("RETURN QUERY SELECT '%1'::text, $1::text;").arg(name)
                                   : QString());
    }
    // Columns are named here because these tables differ from the small schema, with HospitalID
    // and FaxNumber among their columns. The values the tests read must stay equal to those in
    // Demo, since the same expectations run against both engines.
    script += QStringLiteral(R"sql(
INSERT INTO patient_data.tbHospitalInfo (HospitalID, Title, Company, address1, FaxPath)
    VALUES (1, 'St. Brigid''s', 'Company', 'Street 1', '/tmp/fax');
INSERT INTO laboratory.tbLabInstrumentHemaWorkList (InstrumentID, refnum, orderdate, SampleNumber)
    VALUES ('AX1', 'R-1', '2024-03-05', '101'), ('AX2', 'R-1', '2024-03-05', '201'),
           ('AX1', 'R-2', '2024-03-05', '102'), ('AX10', 'R-1', '2024-03-05', '110');
INSERT INTO laboratory.tbLabInstrumentDLHemaResult (InstrumentID, refnum, Resultdate, SampleNum)
    VALUES ('AX1', 'R-1', '2024-03-05 08:00:00', '101'), ('AX2', 'R-1', '2024-03-05 08:00:00', '201');
INSERT INTO laboratory.tbLabLogbook (RequestNum) VALUES ('24001');
INSERT INTO laboratory.tbLabMaster (RequestNum, FaxResult, EmailResult, FaxNumber)
    VALUES ('24001', 'Y', 'N', 'x'), ('24002', NULL, 'Y', 'x');
)sql");
    return script;
}

// Values are given by position, so they follow the column order of Schema. The rows are picked to
// tell cases apart: AX10 separates the one-character wildcard from the open one and has no
// downloaded result, R-2 shows the reference number filter, and 24002 is in the master table with
// a Null fax mark but not in the logbook.
const char *Demo = R"sql(
INSERT INTO patient_data.tbHospitalInfo VALUES ('St. Brigid''s', 'Company', 'Street 1', '/tmp/fax');
INSERT INTO tbLabInstrumentHemaWorkList VALUES ('AX1', 'R-1', '2024-03-05', '101'),
    ('AX2', 'R-1', '2024-03-05', '201'), ('AX1', 'R-2', '2024-03-05', '102'), ('AX10', 'R-1', '2024-03-05', '110');
INSERT INTO tbLabInstrumentDLHemaResult VALUES ('AX1', 'R-1', '2024-03-05 08:00:00', '101'),
    ('AX2', 'R-1', '2024-03-05 08:00:00', '201');
INSERT INTO tbLabLogbook VALUES ('24001');
INSERT INTO tbLabMaster VALUES ('24001', 'Y', 'N', 'x'), ('24002', NULL, 'Y', 'x');
)sql";

// A laboratory recording every call it receives, on the engine of the run:
// the embedded one of its own scripts, or the shipped PostgreSQL laboratory
// without demo rows whose functions are replaced by recording ones.
class RecordingLaboratory : public tessaly::testing::LaboratoryFixture
{
public:
    RecordingLaboratory() : LaboratoryFixture(options())
    {
        // The base class has set up the server laboratory by now, so its functions exist and can
        // be dropped and replaced.
        if (onServer())
            server().execScript(pgRecordingLaboratory());
    }

private:
    // Static because it is called to build the base class's argument, before any part of this
    // object exists.
    static tessaly::testing::LaboratoryOptions options()
    {
        // Demo rows are turned off so the tables hold just the rows inserted by
        // pgRecordingLaboratory(); extra ones would upset the record counts and sample lists
        // expected below.
        if (tessaly::testing::defaultEngine() == tessaly::testing::Engine::PostgreSQL)
            return {.engine = tessaly::testing::Engine::PostgreSQL, .demoData = false, .ownFaxFolder = false};
        return {.engine = tessaly::testing::Engine::EmbeddedSqlite,
                .scripts = tessaly::testing::LaboratoryScripts{QString::fromUtf8(Schema), recordingProcedures(),
                                                               QString::fromUtf8(Demo)}};
    }
};

class LabContractTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so every test opens its connection on a
    // laboratory of its own with an empty call log.
    void SetUp() override { m_conn.open(m_lab.connectionString()); }

    // The one recorded call: its name, values and value types.
    struct Call
    {
        QString name;
        QStringList args;
        QStringList types;
    };
    // Reads the newest row of call_log through the laboratory's own query, apart from the
    // connection under test. Since just the last call is seen, a test has to check one call before
    // it makes the next.
    Call lastCall()
    {
        const Recordset rs = m_lab.query(QStringLiteral("SELECT name, args, types FROM call_log ORDER BY id DESC LIMIT 1"));
        EXPECT_EQ(rs.recordCount(), 1);
        Call call;
        call.name = rs.field(0).toText();
        // Null gets a visible mark because QJsonValue::toString() gives an empty string for it,
        // which would look like an empty text. A number would also come out empty, so a value sent
        // as an integer to SQLite does not pass for its text.
        for (const auto &v : QJsonDocument::fromJson(rs.field(1).toText().toUtf8()).array())
            call.args << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        for (const auto &v : QJsonDocument::fromJson(rs.field(2).toText().toUtf8()).array())
            call.types << v.toString();
        return call;
    }
    // Returns the first count values of the last call after checking two things: the places behind
    // them are Null, and each of them arrived with the expected type. For sent(2), values 3 to 12
    // must be Null. On SQLite a Null among the first values fails the type check, so calls that
    // send one are compared through lastCall() instead.
    QStringList sent(int count)
    {
        const Call call = lastCall();
        for (int i = count; i < call.args.size(); ++i)
            EXPECT_EQ(call.args.at(i), QStringLiteral("<null>")) << "value " << i + 1 << " of " << call.name.toStdString();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(call.types.at(i), expectedType(call.name, i)) << "value " << i + 1;
        return call.args.mid(0, count);
    }

    // Every value goes as text; on PostgreSQL the save's date-times go as
    // the timestamps its functions take.
    QString expectedType(const QString &procedure, int index) const
    {
        // SQLite has no date-time type, and the contract is expected to send even date-times as
        // text there.
        if (!m_lab.onServer())
            return QStringLiteral("text");
        // An exact comparison is enough although PostgreSQL folds unquoted function names to lower
        // case, because the recorded name is a string literal. pg_typeof() prints the long name of
        // a type, hence "timestamp" is expected as "timestamp without time zone".
        for (const Procedure &p : procedures())
            if (procedure == QLatin1String(p.name))
                return p.pgArguments.at(index) == u"timestamp" ? QStringLiteral("timestamp without time zone")
                                                                : QStringLiteral("text");
        // Equal to no type name, so a call recorded under a name outside the table fails the
        // check.
        return QStringLiteral("unknown procedure");
    }

    // Declared before the connection, so it is destroyed after it and the laboratory outlives its
    // user.
    RecordingLaboratory m_lab;
    Connection m_conn;
};

TEST_F(LabContractTest, HospitalInfoReadsThePatientDatabase)
{
    const Recordset rs = Lab::hospitalInfo(m_conn);
    // Fatal, because the field checks below need a current row.
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field(QStringLiteral("Title")).toText(), QStringLiteral("St. Brigid's"));
    EXPECT_EQ(rs.field(QStringLiteral("FaxPath")).toText(), QStringLiteral("/tmp/fax"));
}

struct WorkListCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    // An SQL LIKE pattern for the instrument: % stands for any run of characters and _ for exactly
    // one.
    const char *pattern;
    const char *refNum;
    // Written in ascending text order, because the samples found are sorted before they are
    // compared.
    QStringList hemaSamples;
    // Kept apart from the work list's samples since the two tables hold different rows: AX10 is in
    // the work list but not among the downloaded results.
    QStringList downloadedSamples;
};

class InstrumentTableTest : public LabContractTest, public ::testing::WithParamInterface<WorkListCase>
{};

TEST_P(InstrumentTableTest, MatchesThePatternAsGivenAndTheRefNum)
{
    const WorkListCase &c = GetParam();
    // Takes the recordset by value because walking it moves its position. Sorting leaves the order
    // of rows, which this test makes no demand on, out of the comparison.
    const auto samples = [](Recordset rs, const char *column) {
        QStringList found;
        for (; !rs.eof(); rs.moveNext())
            found << rs.field(QString::fromLatin1(column)).toText();
        found.sort();
        return found;
    };
    EXPECT_EQ(samples(Lab::hemaWorkList(m_conn, QString::fromUtf8(c.pattern), QString::fromUtf8(c.refNum)),
                      "SampleNumber"),
              c.hemaSamples);
    EXPECT_EQ(samples(Lab::downloadedHemaResults(m_conn, QString::fromUtf8(c.pattern), QString::fromUtf8(c.refNum)),
                      "SampleNum"),
              c.downloadedSamples);
}

// With R-1, "AX%" finds AX1, AX2 and AX10, so samples 101, 201 and 110, sorted as 101, 110, 201.
// "AX_" needs exactly three characters and drops AX10. "A%0" matches AX10 alone, which has no
// downloaded result. A backslash read as an escape would turn the pattern AX\1 into AX1 and find
// 101, so an empty list shows it is taken as plain text. The quoted case would match every row if
// values were spliced into the statement.
const WorkListCase workListCases[] = {
    {"Exact", "AX1", "R-1", {"101"}, {"101"}},
    {"Wildcard", "AX%", "R-1", {"101", "110", "201"}, {"101", "201"}},
    {"SingleCharWildcard", "AX_", "R-1", {"101", "201"}, {"101", "201"}},
    {"OtherRefNum", "AX1", "R-2", {"102"}, {}},
    {"QuoteInValues", "AX1' OR '1'='1", "R-1' OR '1'='1", {}, {}},
    {"Nothing", "", "", {}, {}},
    {"IgnoresCase", "ax1", "R-1", {"101"}, {"101"}},
    {"WildcardIgnoresCase", "a%", "R-1", {"101", "110", "201"}, {"101", "201"}},
    {"AnyAnalyser", "%", "R-1", {"101", "110", "201"}, {"101", "201"}},
    {"WildcardInside", "A%0", "R-1", {"110"}, {}},
    {"BackslashIsPlain", "AX\\1", "R-1", {}, {}},
    {"PrefixAloneMatchesNothing", "AX", "R-1", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(LabContract, InstrumentTableTest, ::testing::ValuesIn(workListCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One connection keeps its statements: every pattern, bound one after the
// other to the same statement (twice over, in two orders), finds what it
// finds on its own; no plan made for an earlier pattern decides a later one.
TEST_F(LabContractTest, PatternsBoundOneAfterAnotherMatchAsOnTheirOwn)
{
    // Runs a case through the fixture's one connection, so successive calls can meet the same
    // prepared statement.
    const auto samples = [this](const WorkListCase &c) {
        QStringList found;
        for (Recordset rs = Lab::hemaWorkList(m_conn, QString::fromUtf8(c.pattern), QString::fromUtf8(c.refNum));
             !rs.eof(); rs.moveNext())
            found << rs.field(QStringLiteral("SampleNumber")).toText();
        found.sort();
        return found;
    };
    // A copy, because the order is reversed between passes and the shared table is constant.
    std::vector<WorkListCase> order(std::begin(workListCases), std::end(workListCases));
    // The first pass goes forwards and the second backwards, so a pattern follows a different
    // neighbour each time. An exact pattern after a wildcard and a wildcard after an exact one are
    // both tried.
    for (int pass = 0; pass < 2; ++pass) {
        for (const WorkListCase &c : order)
            EXPECT_EQ(samples(c), c.hemaSamples) << c.name << ", pass " << pass;
        std::reverse(order.begin(), order.end());
    }
}

TEST_F(LabContractTest, LogbookHasRequest)
{
    EXPECT_TRUE(Lab::logbookHasRequest(m_conn, QStringLiteral("24001")));
    // 24002 exists in the master table but not in the logbook, so a lookup in the wrong table
    // would answer true.
    EXPECT_FALSE(Lab::logbookHasRequest(m_conn, QStringLiteral("24002")));
    // Spliced into the statement, this text would make the condition true for every row; bound as
    // a value it equals no request number.
    EXPECT_FALSE(Lab::logbookHasRequest(m_conn, QStringLiteral("24001' OR '1'='1")));
}

TEST_F(LabContractTest, MasterDeliveryMarks)
{
    const Recordset rs = Lab::masterDeliveryMarks(m_conn, QStringLiteral("24002"));
    // Exactly three columns are expected, although the table has more. The names go through
    // resultColumn() because the engines may report their case differently.
    EXPECT_EQ(rs.columns(), (QStringList{m_lab.resultColumn("RequestNum"), m_lab.resultColumn("FaxResult"),
                                         m_lab.resultColumn("EmailResult")}));
    ASSERT_EQ(rs.recordCount(), 1);
    // A mark that was never set must stay Null and not turn into an empty text.
    EXPECT_TRUE(rs.field(QStringLiteral("FaxResult")).isNull());
    EXPECT_EQ(rs.field(QStringLiteral("EmailResult")).toText(), QStringLiteral("Y"));
    // An unknown request gives an empty recordset, not an error.
    EXPECT_EQ(Lab::masterDeliveryMarks(m_conn, QStringLiteral("99999")).recordCount(), 0);
}

TEST_F(LabContractTest, ReadingProceduresPassTheirValuesInOrder)
{
    // Each call is checked twice: answeredBy shows which procedure replied, and sent() shows what
    // it received.
    Recordset rs = Lab::patientInformation(m_conn, QStringLiteral("24001"));
    EXPECT_EQ(rs.field(QStringLiteral("answeredBy")).toText(), QStringLiteral("Lab_Get_PatientInformation"));
    EXPECT_EQ(sent(1), QStringList{"24001"});

    rs = Lab::resultWithCutOff(m_conn, QStringLiteral("24002"));
    EXPECT_EQ(rs.field(QStringLiteral("answeredBy")).toText(), QStringLiteral("Lab_GetResultWithCutOff"));
    EXPECT_EQ(sent(1), QStringList{"24002"});

    rs = Lab::formMakerFillExams(m_conn, QStringLiteral("24003"), QStringLiteral("2"));
    EXPECT_EQ(rs.field(QStringLiteral("answeredBy")).toText(), QStringLiteral("Lab_FormMaker_FillExams"));
    EXPECT_EQ(sent(2), (QStringList{"24003", "2"}));

    // The quote in the last value has to arrive unchanged and undoubled.
    rs = Lab::instrumentHemaSampleNum(m_conn, QStringLiteral("0"), QStringLiteral("03/05/2024"), QStringLiteral("AX1"),
                                      QStringLiteral("o'brien"));
    EXPECT_EQ(rs.field(QStringLiteral("answeredBy")).toText(), QStringLiteral("sp_InstrumentGetHemaSampleNum"));
    EXPECT_EQ(sent(4), (QStringList{"0", "03/05/2024", "AX1", "o'brien"}));
}

// What a reader of a call's rows is handed: its columns and each row's texts.
class TakenTexts final : public tessaly::db::RowReader
{
public:
    // Must come before the first row, because read() takes the number of columns from what is
    // stored here.
    void start(const tessaly::db::ColumnNames &names) override { columns = names.names(); }
    void read(const tessaly::db::ResultRow &row) override
    {
        QStringList texts;
        for (int c = 0; c < columns.size(); ++c)
            texts << row.text(c);
        rows << texts;
    }

    QStringList columns;
    QList<QStringList> rows;
};

// Brings a recordset into the same shape as TakenTexts::rows, so the two ways of reading can be
// compared directly.
QList<QStringList> textsOf(const Recordset &rs)
{
    QList<QStringList> rows;
    for (const QList<Value> &row : rs.rows()) {
        QStringList texts;
        for (const Value &v : row)
            texts << v.toText();
        rows << texts;
    }
    return rows;
}

// The calls read row by row send what the calls that return their rows
// send, once, and hand over the columns and rows those return.
TEST_F(LabContractTest, ReadingProceduresHandTheirRowsToAReader)
{
    // The call that returns its rows goes first and the reader's call second, so sent() below sees
    // the values of the reader's call.
    const Recordset cutOff = Lab::resultWithCutOff(m_conn, QStringLiteral("24002"));
    TakenTexts cutOffRows;
    Lab::resultWithCutOff(m_conn, QStringLiteral("24002"), cutOffRows);
    EXPECT_EQ(sent(1), QStringList{"24002"});
    EXPECT_EQ(cutOffRows.columns, cutOff.columns());
    EXPECT_EQ(cutOffRows.rows, textsOf(cutOff));
    // The literal row is checked as well, since two equally empty results would satisfy the
    // comparison above.
    EXPECT_EQ(cutOffRows.rows, (QList<QStringList>{{"Lab_GetResultWithCutOff", "24002"}}));

    const Recordset exams = Lab::formMakerFillExams(m_conn, QStringLiteral("24003"), QStringLiteral("2"));
    TakenTexts examRows;
    Lab::formMakerFillExams(m_conn, QStringLiteral("24003"), QStringLiteral("2"), examRows);
    EXPECT_EQ(sent(2), (QStringList{"24003", "2"}));
    EXPECT_EQ(examRows.columns, exams.columns());
    EXPECT_EQ(examRows.rows, (QList<QStringList>{{"Lab_FormMaker_FillExams", "24003"}}));
    // Two calls that return rows plus two with a reader make 4. A reader call that ran its
    // procedure twice would raise the count.
    EXPECT_EQ(m_lab.query(QStringLiteral("SELECT count(*) FROM call_log")).field(0).toInteger(), 4);
}

TEST_F(LabContractTest, AxsymSampleSendsTheRefNumOnlyWhenGiven)
{
    // With a reference number given, six values are recorded, and the non-ASCII name must survive
    // the trip through the engine and back.
    Recordset rs = Lab::instrumentAxsymSample(m_conn, QStringLiteral("1"), QStringLiteral("03/05/2024"),
                                              QStringLiteral("AX1"), QStringLiteral("101"),
                                              QString::fromUtf8("MÜLLER, HANS"), Value(QStringLiteral("R-1")));
    EXPECT_EQ(rs.field(QStringLiteral("first")).toText(), QStringLiteral("1"));
    EXPECT_EQ(sent(6), (QStringList{"1", "03/05/2024", "AX1", "101", QString::fromUtf8("MÜLLER, HANS"), "R-1"}));

    // The reference number is left out, so sent(5) requires the sixth place to be Null. The null
    // QString for the name must still arrive as an empty text, not as Null, or the type check
    // would fail on SQLite.
    Lab::instrumentAxsymSample(m_conn, QStringLiteral("3"), QStringLiteral("03/05/2024"), QStringLiteral("AX1"),
                               QStringLiteral("101"), QString());
    EXPECT_EQ(sent(5), (QStringList{"3", "03/05/2024", "AX1", "101", ""}));
}

TEST_F(LabContractTest, SavingProceduresPassTheirValuesInOrder)
{
    const QDateTime submitted(QDate(2024, 3, 5), QTime(9, 15));
    Lab::saveToLogbook(m_conn, QStringLiteral("24001"), QStringLiteral("S"), QStringLiteral("E7"), Value(submitted),
                       Value::null(), QStringLiteral("A-17"));
    Call call = lastCall();
    EXPECT_EQ(call.name, QStringLiteral("Lab_ResultEntryDLL_SaveToLogbook"));
    // Compared directly because the fifth value is Null, which sent() would reject on SQLite. The
    // seventh place is included to show that nothing follows the six arguments.
    EXPECT_EQ(call.args.mid(0, 7),
              (QStringList{"24001", "S", "E7", "2024-03-05 09:15:00", "<null>", "A-17", "<null>"}));

    // The two date-times differ by a day and the other values differ from each other, so any two
    // fields bound in swapped order show up in the comparison.
    Lab::CutOffRow row;
    row.accessionNum = QStringLiteral("A-17");
    row.submitted = Value(submitted);
    row.lraLogged = Value(QDateTime(QDate(2024, 3, 4), QTime(8, 0)));
    row.requestNum = QStringLiteral("24002");
    row.itemId = QStringLiteral("HBSAG");
    row.formType = QStringLiteral("5");
    row.examName = QStringLiteral("HBsAg");
    row.patientValue = QStringLiteral("0.47");
    row.cutOffValue = QStringLiteral("1.00");
    row.result = QStringLiteral("NON-REACTIVE");
    row.remarks = QStringLiteral("O'Brien's");
    row.rowNumber = QStringLiteral("3");
    Lab::saveWithCutOff(m_conn, row);
    EXPECT_EQ(lastCall().name, QStringLiteral("Lab_SaveWithCutOff"));
    // Twelve values fill the whole record, so here there is no padding to check. The date-times
    // must read the same whether they came as text or as PostgreSQL timestamps.
    EXPECT_EQ(sent(12), (QStringList{"A-17", "2024-03-05 09:15:00", "2024-03-04 08:00:00", "24002", "HBSAG", "5",
                                     "HBsAg", "0.47", "1.00", "NON-REACTIVE", "O'Brien's", "3"}));

    // The fields are given by position, so this also fixes the member order of the row type that
    // the call takes.
    Lab::saveShortFormResult(m_conn, {QStringLiteral("24005"), QStringLiteral("TSH"), QStringLiteral("TSH"),
                                      QStringLiteral("<0.3 O'K"), QStringLiteral("2"), QStringLiteral("E7")});
    EXPECT_EQ(lastCall().name, QStringLiteral("Lab_SaveShortFormResult"));
    EXPECT_EQ(sent(6), (QStringList{"24005", "TSH", "TSH", "<0.3 O'K", "2", "E7"}));
    Lab::setAmendmentReason(m_conn, QStringLiteral("24002"), QStringLiteral("O'Brien's value was misread"));
    EXPECT_EQ(lastCall().name, QStringLiteral("Lab_SetAmendmentReason"));
    EXPECT_EQ(sent(2), (QStringList{"24002", "O'Brien's value was misread"}));

    // The date is passed as month/day/year text and must arrive as given, without being turned
    // into a date-time.
    Lab::updateDownloadedHemaResult(m_conn, QStringLiteral("2"), QStringLiteral("101"), QStringLiteral("24001"),
                                    QStringLiteral("E7"), QStringLiteral("03/05/2024"), QStringLiteral("AX1"));
    EXPECT_EQ(lastCall().name, QStringLiteral("Lab_UpdateDLHemaResult"));
    EXPECT_EQ(sent(6), (QStringList{"2", "101", "24001", "E7", "03/05/2024", "AX1"}));

    Lab::saveVerifyResults(m_conn, QStringLiteral("24001"), QStringLiteral("E7"), QStringLiteral("SUP1"));
    EXPECT_EQ(lastCall().name, QStringLiteral("LAB_Save_VerifyResults"));
    EXPECT_EQ(sent(3), (QStringList{"24001", "E7", "SUP1"}));
}

} // namespace
