// The embedded and the PostgreSQL laboratory answer alike: every call of a
// table of calls goes to both demo laboratories, to the embedded one through
// the component's Connection, to the server through libpq and through the
// component's Connection with its ODBC engine, and all must give the same
// columns (case aside), rows and order. A second table of saves runs on both
// and what they stored must read back the same, saved and read through libpq
// and through the ODBC engine.
#include "LaboratoryFixture.h"
#include "PgClient.h"
#include "PgTestDatabase.h"
#include "TestPostgres.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "database/Value.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using tessaly::db::CallResult;
using tessaly::db::Connection;
using tessaly::db::Recordset;
using tessaly::db::Value;
using tessaly::testing::PgParam;
using tessaly::testing::PgRows;
using tessaly::testing::PgTestDatabase;

// One argument: a text, Null, or a date-time of the save (ISO text, which
// the embedded laboratory gets as a date-time value, as from the component).
struct Argument
{
    // Empty means SQL NULL, which both sides must tell apart from an empty text: null() and t("")
    // are different arguments in the tables below.
    std::optional<QString> value;
    // Read by values() for the component's connections alone. The libpq path ignores it and goes
    // by isTimestamp(), so a when() at a new position needs an entry there too.
    bool dateTime = false;
};
Argument t(const QString &v) { return {v, false}; }
// Literals are read as UTF-8, so names such as "Müller" reach the engines with their letters
// intact.
Argument t(const char *v) { return {QString::fromUtf8(v), false}; }
Argument null() { return {std::nullopt, false}; }
Argument when(const char *iso) { return {QString::fromLatin1(iso), true}; }

// The arguments the server's functions take as timestamps, by position.
bool isTimestamp(const QString &procedure, int position)
{
    // Positions count from zero, so 3 and 4 are the parameters $4 and $5 of the call. The answer
    // depends on the position and not on the argument, so a NULL there is also sent typed as a
    // timestamp.
    if (procedure == u"Lab_ResultEntryDLL_SaveToLogbook")
        return position == 3 || position == 4;
    if (procedure == u"Lab_SaveWithCutOff")
        return position == 1 || position == 2;
    return false;
}

struct Call
{
    QString procedure;
    QList<Argument> arguments;
};

// Labels a failed comparison. Texts are quoted and NULL is not, so " 24001 ", an empty text and a
// missing value can be told apart in the test output.
std::string describe(const Call &call)
{
    QStringList values;
    for (const Argument &a : call.arguments)
        values << (a.value ? u'"' + *a.value + u'"' : QStringLiteral("NULL"));
    return (call.procedure + u'(' + values.join(QStringLiteral(", ")) + u')').toStdString();
}

// Stands for NULL in the compared text, so that a NULL on one side and an empty text on the other
// count as a difference.
const QString NullMark = QStringLiteral("<null>");

// Columns in lower case, then one line per row. A verification's date is
// each engine's own clock at the moment it recorded it, so the engines may
// differ by the second it took: it is compared as given or not.
std::string rowsText(const QStringList &columns, QList<QStringList> rows)
{
    // The search ignores case because PostgreSQL folds unquoted names to lower case while the
    // embedded columns may keep their capitals. The anchors keep longer names that contain the
    // word from matching. The result is -1 when the answer has no such column, and then no value
    // is masked.
    const int stamped = int(columns.indexOf(QRegularExpression(QStringLiteral("^dateverified$"),
                                                               QRegularExpression::CaseInsensitiveOption)));
    // Just the header is lowered. Values keep their case, so "Reactive" against "REACTIVE" would
    // still fail.
    QStringList lines = {columns.join(u'|').toLower()};
    for (QStringList &row : rows) {
        // NULL and empty dates stay as they are: a verification dated on one side and undated on
        // the other still shows as "<stamped>" against "<null>".
        if (stamped >= 0 && stamped < row.size() && !row[stamped].isEmpty() && row[stamped] != NullMark)
            row[stamped] = QStringLiteral("<stamped>");
        lines << row.join(u'|');
    }
    return lines.join(u'\n').toStdString();
}

// Both overloads turn their rows into the same plain text, so values are compared as text and not
// by type: a number 1 and a text "1" are equal here, while 1 and 1.0 are not. The separators are
// not escaped, which is enough for reading a difference.
std::string rowsText(const Recordset &rs)
{
    QList<QStringList> rows;
    for (const auto &row : rs.rows()) {
        QStringList texts;
        for (const Value &v : row)
            texts << (v.isNull() ? NullMark : v.toText());
        rows << texts;
    }
    return rowsText(rs.columns(), rows);
}

// The libpq values are already texts, with an empty optional for NULL, so they need no conversion.
// What the server prints is what the embedded value's toText() has to match.
std::string rowsText(const PgRows &rs)
{
    QList<QStringList> rows;
    for (const auto &row : rs.rows) {
        QStringList texts;
        for (const auto &v : row)
            texts << v.value_or(NullMark);
        rows << texts;
    }
    return rowsText(rs.columns, rows);
}

// Dates are relative to the current day. Each list of calls is built once and then sent to all
// sides, so these receive the same text even if midnight passes during the run.
QString day(int fromToday, const char *format = "MM/dd/yyyy")
{
    return QDate::currentDate().addDays(fromToday).toString(QString::fromLatin1(format));
}

class LaboratoryParityTest : public ::testing::Test
{
protected:
    // The fatal assertion leaves SetUp at once when the server's settings are missing, and gtest
    // then skips the test body, so no test runs with m_odbc unopened.
    void SetUp() override
    {
        m_embedded.open(m_lab.connectionString());

        QString missing;
        const auto server = tessaly::testing::TestPostgresServer::fromEnvironment(missing);
        ASSERT_TRUE(server) << missing.toStdString() << " not set";
        // The driver named by the test environment is stored before the ODBC connection is opened,
        // and the connection goes to the same database that m_server's libpq client uses. What one
        // of the two saves, the other can therefore read.
        tessaly::settings::SettingsStore::write(QStringLiteral("Tessaly"), QStringLiteral("Server"),
                                                QStringLiteral("Driver"), server->driver);
        m_odbc.open(server->adminConnectionString(m_server.name()));
    }

    static QList<Value> values(const Call &call)
    {
        QList<Value> values;
        for (const Argument &a : call.arguments) {
            // NULL is tested first because the optional must hold a text before it is read below,
            // either as a date or as it stands.
            if (!a.value)
                values << Value();
            else if (a.dateTime)
                values << Value(QDateTime::fromString(*a.value, Qt::ISODate));
            else
                values << Value(*a.value);
        }
        return values;
    }

    Recordset callEmbedded(const Call &call)
    {
        return m_embedded.callProcedure(QStringLiteral("LABORATORY"), call.procedure, values(call));
    }

    // As the component calls: the saves are functions that return nothing.
    Recordset callOdbc(const Call &call)
    {
        // A save added to saveCalls() must be named here as well, spelled the same since the
        // search minds case. Otherwise it is called as a function that returns rows, and the check
        // for zero columns in the ODBC save test no longer tests a void call.
        static const QStringList saves = {"Lab_ResultEntryDLL_SaveToLogbook", "Lab_SaveWithCutOff",
                                          "Lab_SaveShortFormResult", "Lab_UpdateDLHemaResult",
                                          "LAB_Save_VerifyResults"};
        return m_odbc.callProcedure(QStringLiteral("LABORATORY"), call.procedure, values(call),
                                    saves.contains(call.procedure) ? CallResult::Nothing : CallResult::Rows);
    }

    PgRows callServer(const Call &call)
    {
        QList<PgParam> parameters;
        QStringList marks;
        for (const Argument &a : call.arguments) {
            // marks has not grown yet, so its size is the zero-based position of this argument.
            // For the third argument it is 2, and the placeholder added below is $3. Parameters
            // and marks must grow together, one each per argument, to stay aligned.
            const PgParam::Type type =
                isTimestamp(call.procedure, int(marks.size())) ? PgParam::Type::Timestamp : PgParam::Type::Text;
            parameters << (a.value ? PgParam{type, *a.value} : PgParam::null(type));
            marks << QStringLiteral("$%1").arg(marks.size() + 1);
        }
        // Values travel as parameters, so quotes as in "O'BRIEN" need no escaping. The procedure
        // name is put into the statement unquoted, and PostgreSQL folds it to lower case, so the
        // capitals in the tables do not matter here.
        return m_server.client().exec(
            QStringLiteral("select * from laboratory.%1(%2)").arg(call.procedure, marks.join(QStringLiteral(", "))),
            parameters);
    }

    // The embedded answer is fetched once and serves as the expected value for both server paths.
    // EXPECT does not stop the loop, so one run lists each call that differs.
    void expectSameAnswers(const QList<Call> &calls)
    {
        for (const Call &call : calls) {
            const std::string embedded = rowsText(callEmbedded(call));
            EXPECT_EQ(rowsText(callServer(call)), embedded) << describe(call);
            EXPECT_EQ(rowsText(callOdbc(call)), embedded) << "through ODBC: " << describe(call);
        }
    }

    // Members are destroyed in reverse order, so each connection goes before the laboratory it was
    // opened on: m_odbc before m_server, m_embedded before m_lab. Keep this order. gtest builds a
    // new fixture object for each test, so these members are not shared between tests.
    tessaly::testing::LaboratoryFixture m_lab{{.ownFaxFolder = false}}; // the embedded demo, as shipped
    Connection m_embedded;
    PgTestDatabase m_server;
    Connection m_odbc;
};

// --- Reading calls --------------------------------------------------------

struct Family
{
    // Becomes the last part of the gtest name, so it must be unique and made of letters and
    // digits.
    const char *name;
    // A function rather than a finished list, so the calls, and the dates in them, are made when
    // the test runs and not when the program registers its tests.
    std::function<QList<Call>()> calls;
};
// gtest finds this by its name and prints the family's name for a parameter, instead of the raw
// bytes of the struct.
void PrintTo(const Family &f, std::ostream *os) { *os << f.name; }

// The padded and the empty number check that both sides trim and reject alike. The families that
// use this list multiply with its ten entries.
const QStringList requests = {"24001", "24002", "24003", "24004", "24005", "24006", "24007", " 24003 ", "99999", ""};

QList<Call> contextCalls()
{
    // NULL is added here because the shared list holds texts and cannot carry it.
    QList<Call> calls = {{"Lab_Get_PatientInformation", {null()}}};
    for (const QString &r : requests)
        calls << Call{"Lab_Get_PatientInformation", {t(r)}};
    return calls;
}

QList<Call> axsymCalls()
{
    // The full product is 4 modes x 6 dates x 6 analysers x 7 samples = 1008 calls, and mode 3
    // adds 252 with an empty last argument. One more entry in a list adds well over a hundred
    // calls, each made three times.
    QList<Call> calls;
    // Today appears in two notations, and "13/45/2024" has neither a valid month nor a valid day.
    // The sides must agree on which texts they take for a date and on what they do with the rest.
    const QStringList dates = {day(0), day(-1), day(0, "yyyy-MM-dd"), day(1), "", "13/45/2024"};
    // "%" and "_" are wildcards in LIKE: as a pattern "A_1" matches "AX1", as plain text it does
    // not. Either reading passes, provided that both laboratories share it.
    const QStringList analysers = {"AX1", " ax1 ", "AX%", "A_1", "%", "HEMA9"};
    const QStringList samples = {"101", " 101 ", "102", "103", "205", "", "999"};
    for (const char *mode : {"1", "3", "4", "2"})
        for (const QString &date : dates)
            for (const QString &analyser : analysers)
                for (const QString &sample : samples) {
                    calls << Call{"sp_InstrumentGetAxsymSample",
                                  {t(mode), t(date), t(analyser), t(sample), t("O'BRIEN SEAN PATRICK"), t("R-24-1004")}};
                    if (QLatin1String(mode) == QLatin1String("3"))
                        calls << Call{"sp_InstrumentGetAxsymSample",
                                      {t(mode), t(date), t(analyser), t(sample), t("")}};
                }
    return calls;
}

QList<Call> recordedResultCalls()
{
    QList<Call> calls;
    for (const QString &r : requests) {
        calls << Call{"Lab_GetResultWithCutOff", {t(r)}};
        for (const char *mode : {"0", "2"})
            calls << Call{"Lab_FormMaker_FillExams", {t(r), t(mode)}};
    }
    return calls;
}

QList<Call> reportCalls()
{
    QList<Call> calls;
    for (const QString &r : requests)
        for (const Argument &mode : {t("2"), t("1"), null()}) {
            calls << Call{"Lab_Report_WithCutOff", {t(r), mode}};
            calls << Call{"Lab_Report_ShortForm", {t(r), mode}};
        }
    return calls;
}

QList<Call> sampleSearchCalls()
{
    QList<Call> calls;
    const QStringList dates = {day(0), day(-1), day(0, "yyyy-MM-dd"), ""};
    // The pattern is also given in lower case and empty, to compare case folding and the treatment
    // of a missing analyser.
    const QStringList analysers = {"AX1", "ax%", "AX2", "%", ""};
    // Upper and lower case pairs with letters outside ASCII are included because database engines
    // often differ in folding them. The wildcards and the backslash, PostgreSQL's default escape
    // in LIKE, check that searched text is treated alike as pattern or as literal.
    const QStringList searches = {"",   "  ",   "10",   "205",  "o'brien", "ŽOFIE", "žofie", "MÜLL", "müll",
                                  "%",  "1_1",  "_",    "\\",   "hans",    "R-24",  "NOBODY"};
    for (const QString &date : dates)
        for (const QString &analyser : analysers)
            for (const QString &search : searches)
                calls << Call{"sp_InstrumentGetHemaSampleNum", {t("0"), t(date), t(analyser), t(search)}};
    return calls;
}

class LaboratoryParityReadTest : public LaboratoryParityTest, public ::testing::WithParamInterface<Family>
{};

TEST_P(LaboratoryParityReadTest, BothLaboratoriesGiveTheSameRows)
{
    const QList<Call> calls = GetParam().calls();
    // An empty list would make the comparison pass without testing anything.
    ASSERT_FALSE(calls.isEmpty());
    expectSameAnswers(calls);
}

INSTANTIATE_TEST_SUITE_P(Calls, LaboratoryParityReadTest,
                         ::testing::Values(Family{"Context", contextCalls}, Family{"AnalyserResults", axsymCalls},
                                           Family{"RecordedResultsAndExams", recordedResultCalls},
                                           Family{"Reports", reportCalls},
                                           Family{"SampleSearch", sampleSearchCalls}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Saves ------------------------------------------------------------------

QList<Call> saveCalls()
{
    // Taken once, so that the analyser updates below all carry the same date.
    const QString today = day(0);
    // The order matters, since later saves meet what earlier ones stored: HBSAG of 24001 is saved
    // as "A-17" and then as "A-18", and TSH of 24005 as 2.5 and then as 2.7, so both sides must
    // treat a repeat alike. Last arguments such as " 2 ", "3x" and "abc" compare how texts are
    // read as numbers. With 1, 2 and 10 under one request, sorting as text (1, 10, 2) would differ
    // from sorting as numbers.
    return {
        {"Lab_ResultEntryDLL_SaveToLogbook",
         {t("24001"), null(), t("MT001"), when("2024-03-05T09:15:00"), when("2024-03-04T00:00:00"), t("A'17")}},
        {"Lab_ResultEntryDLL_SaveToLogbook", {t(" 24001 "), t("x"), t("MT002"), null(), null(), null()}},
        {"Lab_ResultEntryDLL_SaveToLogbook", {t("  "), t("x"), t("MT002"), null(), null(), null()}},
        {"Lab_ResultEntryDLL_SaveToLogbook",
         {t("24004"), t("rem"), t("MT002"), when("2024-03-05T09:15:00.700"), null(), t("205")}},
        {"Lab_SaveWithCutOff",
         {t("A-17"), when("2024-03-05T09:15:00"), when("2024-03-04T09:15:00"), t("24001"), t("HIVAG"), t("5"),
          t("exam"), t("0.50"), t("1.00"), t("NON"), t("Dr O'Brien's note: Müller"), t("1")}},
        {"Lab_SaveWithCutOff",
         {t("A-17"), null(), null(), t(" 24001 "), t(" AHCV "), t("5"), t("exam"), t("0.50"), t("1.00"), t("NON"),
          t("r"), t(" 2 ")}},
        {"Lab_SaveWithCutOff",
         {t("A-17"), null(), null(), t("24001"), t("HBSAG"), t("5"), t("e"), t("0.50"), t("1.00"), t("N"), t("r"),
          t("10")}},
        {"Lab_SaveWithCutOff",
         {t("A-18"), null(), null(), t("24001"), t("HBSAG"), t("5"), t("e2"), t("0.70"), t("1.00"), t("R"), t("r2"),
          t("10")}},
        {"Lab_SaveWithCutOff",
         {t("A"), null(), null(), t("24001"), t("TSH"), t("5"), t("e"), t("1"), t("1"), t("N"), t("r"), t("3x")}},
        {"Lab_SaveWithCutOff",
         {t("A"), null(), null(), t("24001"), t("FT4"), t("5"), t("e"), t("1"), t("1"), t("N"), t("r"), t("abc")}},
        {"Lab_SaveWithCutOff",
         {null(), null(), null(), t("24002"), null(), null(), null(), null(), null(), null(), null(), t("2")}},
        {"Lab_SaveWithCutOff",
         {t("A"), null(), null(), t(""), t("HBSAG"), null(), null(), null(), null(), null(), null(), t("1")}},
        {"Lab_UpdateDLHemaResult", {t("2"), t(" 101 "), t("24001"), t("MT001"), t(today), t("AX1")}},
        {"Lab_UpdateDLHemaResult", {t("2"), t(""), t("24002"), t("MT001"), t(today), t("AX1")}},
        {"Lab_UpdateDLHemaResult", {t("2"), t("102"), t("24002"), t("MT001"), t(""), t("AX1")}},
        {"Lab_UpdateDLHemaResult", {t("2"), t("205"), t("24004"), t("MT002"), t(today), t("ax%")}},
        {"Lab_UpdateDLHemaResult", {t("2"), t("103"), t("24003"), t("MT002"), t(today), t("AX\\1")}},
        // Short-form values typed by hand: 24005 has no sample, so the
        // report prints them; 24004's typed value is printed until a later
        // save marks a sample (both come in this second here).
        {"Lab_SaveShortFormResult", {t(" 24005 "), t(" TSH "), t("TSH"), t("2.5 mIU/L"), t("1"), t("MT001")}},
        {"Lab_SaveShortFormResult", {t("24005"), t("FT4"), t("Free T4"), t("O'14"), t(" 2 "), t("MT001")}},
        {"Lab_SaveShortFormResult", {t("24005"), t("TSH"), t("TSH"), t("2.7"), t("1"), t("MT002")}},
        {"Lab_SaveShortFormResult", {t("24005"), t(""), t("empty row"), t("9"), t("3"), t("MT001")}},
        {"Lab_SaveShortFormResult", {t(""), t("TSH"), t("no request"), t("9"), t("1"), t("MT001")}},
        {"Lab_SaveShortFormResult", {t("24004"), t("HCGU"), t("hCG urine"), null(), t("x"), t("MT001")}},
        {"LAB_Save_VerifyResults", {t("24002"), t("MT001"), t("SUP'01")}},
        {"LAB_Save_VerifyResults", {t(" 24001 "), t("MT001"), null()}},
        {"LAB_Save_VerifyResults", {t(""), t("MT001"), null()}},
    };
}

// Two queries for the same stored data. They must select the same columns in the same order,
// because the comparison drops the names and sees positions alone.
struct Table
{
    const char *embedded;
    const char *server;
};

// The server's queries shape their values into the embedded text form: to_char gives dates in
// whole seconds, the cast turns PostgreSQL's t and f into 1 and 0, and COLLATE "C" sorts by bytes
// instead of by the database's locale. Times taken from the clock during a save are compared as
// set or not set. Row order counts, so each query needs its ORDER BY.
const Table savedTables[] = {
    {"SELECT RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum FROM tbLabLogbook "
     "ORDER BY LogbookID",
     "SELECT RequestNum, Remarks, EmployeeCode, to_char(DateSubmitted, 'YYYY-MM-DD HH24:MI:SS'), "
     "to_char(LRALogged, 'YYYY-MM-DD HH24:MI:SS'), AccessionNum FROM laboratory.tbLabLogbook ORDER BY LogbookID"},
    {"SELECT DLHemaResultID, RequestNum, EmployeeCode, Status, DateUsed IS NOT NULL "
     "FROM tbLabInstrumentDLHemaResult ORDER BY DLHemaResultID",
     "SELECT DLHemaResultID, RequestNum, EmployeeCode, Status, (DateUsed IS NOT NULL)::integer "
     "FROM laboratory.tbLabInstrumentDLHemaResult ORDER BY DLHemaResultID"},
    {"SELECT RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode, DateSaved IS NOT NULL "
     "FROM tbLabResultShortForm ORDER BY RequestNum, ItemID",
     "SELECT RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode, (DateSaved IS NOT NULL)::integer "
     "FROM laboratory.tbLabResultShortForm ORDER BY RequestNum COLLATE \"C\", ItemID COLLATE \"C\""},
    {"SELECT RequestNum, EmployeeCode, SupervisorId FROM tbLabResultVerification ORDER BY VerificationID",
     "SELECT RequestNum, EmployeeCode, SupervisorId FROM laboratory.tbLabResultVerification "
     "ORDER BY VerificationID"},
};

// What the saves stored, as each laboratory reads it back.
QList<Call> readBackCalls()
{
    // Three calls for each of the ten requests, including those no save touched, so a save that
    // landed on the wrong request shows up too.
    QList<Call> readBack;
    for (const QString &r : requests) {
        readBack << Call{"Lab_GetResultWithCutOff", {t(r)}} << Call{"Lab_Get_PatientInformation", {t(r)}}
                 << Call{"Lab_Report_ShortForm", {t(r), t("1")}};
    }
    return readBack;
}

// Cuts the header line that rowsText() puts first, so "a|b", newline, "1|2" becomes "1|2".
// PostgreSQL names a formatted column to_char, for instance, where the embedded header has
// datesubmitted.
std::string storedValues(const std::string &rows) { return rows.substr(rows.find('\n') + 1); } // names differ

TEST_F(LaboratoryParityTest, SavesStoreTheSameOnBoth)
{
    // Both laboratories take the saves in the same order, which also keeps the generated numbers
    // that savedTables reads or sorts by comparable. The answers of the saves are not looked at
    // here; what counts is the stored state.
    for (const Call &save : saveCalls()) {
        callEmbedded(save);
        callServer(save);
    }
    // Also reads through ODBC what libpq has just saved, as both work on the same database.
    expectSameAnswers(readBackCalls());
    for (const Table &table : savedTables)
        EXPECT_EQ(storedValues(rowsText(m_server.client().exec(QString::fromLatin1(table.server)))),
                  storedValues(rowsText(m_embedded.execute(QString::fromLatin1(table.embedded)))))
            << table.embedded;
}

// The same saves through the component's ODBC engine, each a void function
// called with its date-times as timestamps, store what the embedded ones do.
TEST_F(LaboratoryParityTest, SavesThroughTheOdbcEngineStoreTheSame)
{
    for (const Call &save : saveCalls()) {
        callEmbedded(save);
        // The call must stay inside the check, as it performs the save. A void function has to
        // come back without columns, not as a row holding one empty value.
        EXPECT_EQ(callOdbc(save).columnCount(), 0) << describe(save);
    }
    // Compares ODBC with the embedded side directly and leaves libpq out, so saving and reading
    // both take the component's own path.
    for (const Call &call : readBackCalls())
        EXPECT_EQ(rowsText(callOdbc(call)), rowsText(callEmbedded(call))) << describe(call);
    for (const Table &table : savedTables)
        EXPECT_EQ(storedValues(rowsText(m_odbc.execute(QString::fromLatin1(table.server)))),
                  storedValues(rowsText(m_embedded.execute(QString::fromLatin1(table.embedded)))))
            << table.embedded;
}

} // namespace
