// The statements every call of the laboratory contract sends, as exact texts
// with their parameter lists, in T-SQL (no SQL Server runs here) and in
// PostgreSQL's dialect; and that the embedded laboratory's texts stay as they were.
#include "database/Command.h"
#include "database/LabContract.h"
#include "database/PostgresDialect.h"
#include "database/SqliteDialect.h"
#include "database/TsqlDialect.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tessaly::db::CallResult;
using tessaly::db::Command;
using tessaly::db::Dialect;
using tessaly::db::PostgresDialect;
using tessaly::db::ServerDialect;
using tessaly::db::SqliteDialect;
using tessaly::db::TsqlDialect;
using tessaly::db::Value;
namespace Commands = tessaly::db::LabContract::Commands;

// Both times are shared by the row that gets saved and by the parameter lists it is compared with,
// so the two sides cannot drift apart. They stand above the tables because objects at namespace
// scope are initialised from top to bottom within a file, and the tables copy them.
const QDateTime Submitted(QDate(2024, 3, 1), QTime(9, 30, 15));
const QDateTime Logged(QDate(2024, 3, 1), QTime(10, 0));

// Each field gets a different value, so two fields bound in swapped order would show up as a
// mismatch. cutOffParameters repeats these values in the order of the placeholders; a field added
// here needs its place there and one more question mark in both expected texts.
tessaly::db::LabContract::CutOffRow cutOffRow()
{
    tessaly::db::LabContract::CutOffRow row;
    row.accessionNum = QStringLiteral("ACC-7");
    row.submitted = Value(Submitted);
    row.lraLogged = Value(Logged);
    row.requestNum = QStringLiteral("24001");
    row.itemId = QStringLiteral("HBSAG");
    row.formType = QStringLiteral("5");
    row.examName = QStringLiteral("HBsAg");
    row.patientValue = QStringLiteral("0.47");
    row.cutOffValue = QStringLiteral("1.00");
    row.result = QStringLiteral("NONREACTIVE");
    // The apostrophe has to reach the parameter list as it is, not doubled, because the value is
    // bound and never written into the statement.
    row.remarks = QStringLiteral("O'Brien's");
    row.rowNumber = QStringLiteral("1");
    return row;
}

// One case serves both servers: the expected texts differ, but there is a single parameter list,
// so a dialect may change how a statement is spelled and never what is bound to it.
struct CommandCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest demands.
    const char *name;
    std::function<Command(const Dialect &)> build;
    const char *tsql;
    const char *postgres;
    QList<Value> parameters;
    // Compared only when the built command is a procedure; for a plain statement the entry has no
    // effect on the test.
    CallResult result;
};

// Turns literals into text values, so a number or date written here is expected as text too. An
// empty literal gives an empty string that still takes its place in the list; the case without a
// reference number relies on that matching the null QString it passes.
QList<Value> texts(std::initializer_list<const char *> values)
{
    QList<Value> list;
    for (const char *v : values)
        list.append(Value(QString::fromUtf8(v)));
    return list;
}

// Placeholder order of the cut-off save. The two times stand second and third, which is why just
// those two placeholders carry the timestamp cast in the PostgreSQL text.
const QList<Value> cutOffParameters = {
    Value("ACC-7"), Value(Submitted), Value(Logged), Value("24001"), Value("HBSAG"), Value("5"), Value("HBsAg"),
    Value("0.47"),  Value("1.00"),    Value("NONREACTIVE"), Value("O'Brien's"), Value("1")};

// Patterns to follow when adding a case: T-SQL puts two dots between database and object,
// PostgreSQL one, since the database name serves there as a schema. A call that returns rows
// becomes "select * from f(...)", one that returns nothing "select f(...)". LIKE becomes ILIKE to
// ignore case, and its empty ESCAPE keeps a backslash in the pattern an ordinary character.
const CommandCase commandCases[] = {
    {"HospitalInfo", [](const Dialect &d) { return Commands::hospitalInfo(d); },
     "select * from patient_data..tbHospitalInfo", "select * from patient_data.tbHospitalInfo", {}, CallResult::Rows},
    {"PatientInformation", [](const Dialect &d) { return Commands::patientInformation(d, QStringLiteral("24001")); },
     "{call Lab_Get_PatientInformation(?)}", "select * from LABORATORY.Lab_Get_PatientInformation(?)",
     texts({"24001"}), CallResult::Rows},
    {"HemaWorkList",
     [](const Dialect &d) { return Commands::hemaWorkList(d, QStringLiteral("AX%"), QStringLiteral("R-24-1001")); },
     "select * from tbLabInstrumentHemaWorkList where InstrumentID LIKE ? and refnum = ?",
     "select * from LABORATORY.tbLabInstrumentHemaWorkList where InstrumentID ILIKE ? ESCAPE '' and refnum = ?",
     texts({"AX%", "R-24-1001"}), CallResult::Rows},
    {"DownloadedHemaResults",
     [](const Dialect &d) { return Commands::downloadedHemaResults(d, QStringLiteral("AX1"), QStringLiteral("R-1")); },
     "select * from laboratory..tbLabInstrumentDLHemaResult where InstrumentID LIKE ? and refnum = ?",
     "select * from laboratory.tbLabInstrumentDLHemaResult where InstrumentID ILIKE ? ESCAPE '' and refnum = ?",
     texts({"AX1", "R-1"}), CallResult::Rows},
    {"AxsymSampleWithRefNum",
     [](const Dialect &d) {
         // The optional last argument is given here, so the call has six placeholders; the next
         // case leaves it out and has five.
         return Commands::instrumentAxsymSample(d, QStringLiteral("1"), QStringLiteral("03/01/2024"),
                                                QStringLiteral("AX1"), QStringLiteral("101"),
                                                QStringLiteral("O'BRIEN, SEAN"), Value(QStringLiteral("R-1")));
     },
     "{call LABORATORY..sp_InstrumentGetAxsymSample(?, ?, ?, ?, ?, ?)}",
     "select * from LABORATORY.sp_InstrumentGetAxsymSample(?, ?, ?, ?, ?, ?)",
     texts({"1", "03/01/2024", "AX1", "101", "O'BRIEN, SEAN", "R-1"}), CallResult::Rows},
    {"AxsymSampleWithoutRefNum",
     [](const Dialect &d) {
         // Leaving out the reference number shortens the call, while the empty fifth argument
         // keeps its placeholder and is bound as empty text.
         return Commands::instrumentAxsymSample(d, QStringLiteral("3"), QStringLiteral("03/01/2024"),
                                                QStringLiteral("AX1"), QStringLiteral("101"), QString());
     },
     "{call LABORATORY..sp_InstrumentGetAxsymSample(?, ?, ?, ?, ?)}",
     "select * from LABORATORY.sp_InstrumentGetAxsymSample(?, ?, ?, ?, ?)",
     texts({"3", "03/01/2024", "AX1", "101", ""}), CallResult::Rows},
    {"ResultWithCutOff", [](const Dialect &d) { return Commands::resultWithCutOff(d, QStringLiteral("24002")); },
     "{call LABORATORY..Lab_GetResultWithCutOff(?)}", "select * from LABORATORY.Lab_GetResultWithCutOff(?)",
     texts({"24002"}), CallResult::Rows},
    {"FormMakerFillExams",
     [](const Dialect &d) { return Commands::formMakerFillExams(d, QStringLiteral("24001"), QStringLiteral("2")); },
     "{call Lab_FormMaker_FillExams(?, ?)}", "select * from LABORATORY.Lab_FormMaker_FillExams(?, ?)",
     texts({"24001", "2"}), CallResult::Rows},
    {"LogbookHasRequest", [](const Dialect &d) { return Commands::logbookHasRequest(d, QStringLiteral("24001")); },
     "select top 1 1 from Laboratory..tbLabLogbook where RequestNum = ?",
     "select 1 from Laboratory.tbLabLogbook where RequestNum = ? limit 1", texts({"24001"}), CallResult::Rows},
    {"SaveToLogbook",
     [](const Dialect &d) {
         // The null second argument still holds its position, so the two times remain fourth and
         // fifth, where the casts are expected.
         return Commands::saveToLogbook(d, QStringLiteral("24001"), QString(), QStringLiteral("E042"),
                                        Value(Submitted), Value(Logged), QStringLiteral("ACC-7"));
     },
     "{call Laboratory..Lab_ResultEntryDLL_SaveToLogbook(?, ?, ?, ?, ?, ?)}",
     "select Laboratory.Lab_ResultEntryDLL_SaveToLogbook(?, ?, ?, ?::timestamp, ?::timestamp, ?)",
     {Value("24001"), Value(QString()), Value("E042"), Value(Submitted), Value(Logged), Value("ACC-7")},
     CallResult::Nothing},
    {"SaveWithCutOff", [](const Dialect &d) { return Commands::saveWithCutOff(d, cutOffRow()); },
     "{call Laboratory..Lab_SaveWithCutOff(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
     "select Laboratory.Lab_SaveWithCutOff(?, ?::timestamp, ?::timestamp, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     cutOffParameters, CallResult::Nothing},
    {"UpdateDownloadedHemaResult",
     [](const Dialect &d) {
         // The date is passed as text here, so PostgreSQL gets no timestamp cast; only the cases
         // that bind date-time values have one.
         return Commands::updateDownloadedHemaResult(d, QStringLiteral("2"), QStringLiteral("101"),
                                                     QStringLiteral("24001"), QStringLiteral("E042"),
                                                     QStringLiteral("03/01/2024"), QStringLiteral("AX1"));
     },
     "{call LABORATORY..Lab_UpdateDLHemaResult(?, ?, ?, ?, ?, ?)}",
     "select LABORATORY.Lab_UpdateDLHemaResult(?, ?, ?, ?, ?, ?)",
     texts({"2", "101", "24001", "E042", "03/01/2024", "AX1"}), CallResult::Nothing},
    {"SaveVerifyResults",
     [](const Dialect &d) {
         // The database name keeps the spelling of this call, lower case here and capitals
         // elsewhere. The comparison is exact, although PostgreSQL folds unquoted names to lower
         // case and so finds the same schema.
         return Commands::saveVerifyResults(d, QStringLiteral("24001"), QStringLiteral("E042"), QStringLiteral("S7"));
     },
     "{call laboratory..LAB_Save_VerifyResults(?, ?, ?)}", "select laboratory.LAB_Save_VerifyResults(?, ?, ?)",
     texts({"24001", "E042", "S7"}), CallResult::Nothing},
    {"MasterDeliveryMarks", [](const Dialect &d) { return Commands::masterDeliveryMarks(d, QStringLiteral("24001")); },
     "select RequestNum, FaxResult, EmailResult from Laboratory..tbLabMaster where RequestNum = ?",
     "select RequestNum, FaxResult, EmailResult from Laboratory.tbLabMaster where RequestNum = ?", texts({"24001"}),
     CallResult::Rows},
    {"HemaSampleNum",
     [](const Dialect &d) {
         // This call names no database: T-SQL leaves the procedure bare, to be found from the
         // session's current database, while PostgreSQL puts the dialect's own schema in front.
         return Commands::instrumentHemaSampleNum(d, QStringLiteral("0"), QStringLiteral("03/01/2024"),
                                                  QStringLiteral("AX1"), QStringLiteral("o'brien"));
     },
     "{call sp_InstrumentGetHemaSampleNum(?, ?, ?, ?)}", "select * from LABORATORY.sp_InstrumentGetHemaSampleNum(?, ?, ?, ?)",
     texts({"0", "03/01/2024", "AX1", "o'brien"}), CallResult::Rows},
};

// Holds no state; it exists so that both tests below run over the same table from one
// instantiation.
class ContractCommand : public ::testing::TestWithParam<CommandCase>
{};

// Builds the command with the dialect under test and compares the finished text, then the
// parameters. The texts are compared as std::string so that a failure prints them readably.
void expectCommand(const ServerDialect &dialect, const CommandCase &c, const char *expected)
{
    const Command command = c.build(dialect);
    EXPECT_EQ(dialect.statementText(command).toStdString(), std::string(expected));
    EXPECT_EQ(command.parameters(), c.parameters);
    // Only a procedure call is checked for what it returns, the choice that decides between the
    // two PostgreSQL call forms.
    if (command.isProcedure()) {
        EXPECT_EQ(command.result(), c.result);
    }
}

TEST_P(ContractCommand, InTsql) { expectCommand(TsqlDialect(), GetParam(), GetParam().tsql); }

TEST_P(ContractCommand, InPostgres)
{
    // The name given here is the schema put before objects whose command names no database.
    expectCommand(PostgresDialect(QStringLiteral("LABORATORY")), GetParam(), GetParam().postgres);
}

// Every case runs once per dialect, under names such as
// Dialects/ContractCommand.InTsql/HospitalInfo.
INSTANTIATE_TEST_SUITE_P(Dialects, ContractCommand, ::testing::ValuesIn(commandCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Dialects, EmbeddedLaboratoryStatementsAreUnchanged)
{
    // The dialect is told which database is the main file: names in it, or with no database, are
    // qualified with main, and other databases keep their own name.
    const SqliteDialect sqlite(QStringLiteral("LABORATORY"));
    EXPECT_EQ(Commands::hemaWorkList(sqlite, QStringLiteral("AX%"), QStringLiteral("R")).sql(),
              QStringLiteral("select * from main.tbLabInstrumentHemaWorkList where InstrumentID LIKE ? and refnum = ?"));
    // The contract spells this database "Laboratory", yet it still becomes main, so the match with
    // the dialect's name ignores case.
    EXPECT_EQ(Commands::logbookHasRequest(sqlite, QStringLiteral("1")).sql(),
              QStringLiteral("select 1 from main.tbLabLogbook where RequestNum = ? limit 1"));
    EXPECT_EQ(Commands::hospitalInfo(sqlite).sql(), QStringLiteral("select * from patient_data.tbHospitalInfo"));
}

struct NameCase
{
    // Empty means that no database is named: T-SQL then writes the bare object and PostgreSQL adds
    // its default schema.
    const char *database;
    const char *object;
    const char *tsql;
    const char *postgres;
};

// Names that are not plain are quoted each engine's way.
const NameCase nameCases[] = {
    {"", "tbLabMaster", "tbLabMaster", "LABORATORY.tbLabMaster"},
    {"patient_data", "tbHospitalInfo", "patient_data..tbHospitalInfo", "patient_data.tbHospitalInfo"},
    {"Lab Archive", "Lab#Old", "[Lab Archive]..Lab#Old", "\"lab archive\".\"lab#old\""},
    {"odd]name", "x\"y", "[odd]]name]..[x\"y]", "\"odd]name\".\"x\"\"y\""},
};

// Each part is quoted on its own. "Lab#Old" stays bare in T-SQL, where # is allowed inside a name,
// but PostgreSQL must quote it, in lower case because quoting stops the server's own folding. A
// closing quote inside a name is doubled: "odd]name" becomes [odd]]name] in T-SQL, and x"y becomes
// "x""y" in PostgreSQL.
TEST(Dialects, NamesAreQuotedOnlyWhenTheyMustBe)
{
    const TsqlDialect tsql;
    const PostgresDialect postgres(QStringLiteral("LABORATORY"));
    for (const NameCase &c : nameCases) {
        const QString database = QString::fromUtf8(c.database);
        const QString object = QString::fromUtf8(c.object);
        EXPECT_EQ(tsql.qualifiedName(database, object).toStdString(), std::string(c.tsql));
        EXPECT_EQ(postgres.qualifiedName(database, object).toStdString(), std::string(c.postgres));
    }
}

TEST(Dialects, ProceduresWithoutArguments)
{
    // With no arguments the ODBC call drops its parentheses, whereas the PostgreSQL function calls
    // below must keep an empty pair.
    EXPECT_EQ(TsqlDialect().procedureCall(QStringLiteral("LABORATORY"), QStringLiteral("Lab_Ping"), {},
                                          CallResult::Nothing),
              QStringLiteral("{call LABORATORY..Lab_Ping}"));
    const PostgresDialect postgres(QStringLiteral("LABORATORY"));
    EXPECT_EQ(postgres.procedureCall({}, QStringLiteral("Lab_Ping"), {}, CallResult::Nothing),
              QStringLiteral("select LABORATORY.Lab_Ping()"));
    EXPECT_EQ(postgres.procedureCall({}, QStringLiteral("Lab_List"), {}, CallResult::Rows),
              QStringLiteral("select * from LABORATORY.Lab_List()"));
}

// A new session's time-outs, from the settings' seconds: both sides of "no
// limit", which the servers spell differently.
TEST(Dialects, SessionTimeOutsInEachServersOwnWords)
{
    const PostgresDialect postgres(QStringLiteral("LABORATORY"));
    // Seconds become milliseconds, 5 to 5000 and 60 to 60000, with the lock's limit first; the
    // lists are compared in order.
    EXPECT_EQ(postgres.sessionStatements(5, 60),
              (QStringList{QStringLiteral("SET lock_timeout = 5000"), QStringLiteral("SET statement_timeout = 60000")}));
    // PostgreSQL itself reads 0 as no limit, so the setting passes through unchanged.
    EXPECT_EQ(postgres.sessionStatements(0, 0),
              (QStringList{QStringLiteral("SET lock_timeout = 0"), QStringLiteral("SET statement_timeout = 0")}));
    EXPECT_FALSE(postgres.timesStatementsThroughDriver());
    // SQL Server waits without end at -1 (0 would not wait at all); the
    // statement's time is the driver's.
    EXPECT_EQ(TsqlDialect().sessionStatements(5, 60), QStringList{QStringLiteral("SET LOCK_TIMEOUT 5000")});
    // The 60 seconds appear in neither T-SQL list, because that limit is left to the driver, as
    // the next check confirms.
    EXPECT_EQ(TsqlDialect().sessionStatements(0, 60), QStringList{QStringLiteral("SET LOCK_TIMEOUT -1")});
    EXPECT_TRUE(TsqlDialect().timesStatementsThroughDriver());
}

} // namespace
