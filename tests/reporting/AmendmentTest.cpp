// The four-eyes rule and the change trail on the demo laboratory, on both
// engines: the viewer's Verify buttons refusing the employee who saved the
// results (and recording it), the laboratory refusing the same verification
// when it is asked directly, a change made by another program recorded with
// its old and new values, clearing the verification and amending the report
// (read back from the PDF), and the result entry's own saves recorded under
// the save's employee.
#include "ReportFixture.h"
#include "ResultReportLab.h"

#include "component/AmendmentTrail.h"
#include "component/FourEyesRule.h"
#include "component/RequestHistory.h"
#include "component/SessionState.h"
#include "database/Connection.h"
#include "database/DatabaseException.h"
#include "database/LabContract.h"
#include "reporting/ComponentFolder.h"
#include "reporting/Report.h"
#include "reporting/ReportProcedures.h"
#include "reporting/ResultReportRule.h"
#include "reporting/frmReportViewer.h"
#include "widgets/MessageBoxService.h"

#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tessaly;
using component::AmendmentTrail;
using component::FourEyesRule;
using component::RequestHistory;
using component::SessionState;
using reporting::frmReportViewer;
using tessaly::testing::ReportFixture;
using tessaly::testing::ResultReportLab;
using ::testing::HasSubstr;
using widgets::MessageBoxService;
using widgets::ScopedMessageAnswerer;

namespace {

// Hands out the one current session by reference, so a test that assigns EmployeeCode here changes
// what the next click in an open viewer works with.
SessionState &session() { return SessionState::current(); }

// Answers each message box with Ok at once, so a refusal shown during a click does not wait for a
// user. The tests read its text afterwards from MessageBoxService::shown().
int answerOk(const widgets::MessageRequest &) { return widgets::MessageAnswer::Ok; }

// Google Test builds a new fixture object for each test. The helpers go through the same steps as
// the component: open the request, let the rule choose the report from the session, then show or
// render it.
class Amendments : public ::testing::Test
{
protected:
    ResultReportLab lab;
    ScopedMessageAnswerer answers{answerOk};

    // Only updates an existing row. Once the setting's row is deleted this changes nothing, so a
    // test that deletes it must do so after its last call here.
    void setFourEyes(const QString &value)
    {
        lab.exec(QStringLiteral("UPDATE tbLabSetting SET SettingValue = ? WHERE SettingName = 'FourEyesRule'"),
                 {value});
    }

    // A table name cannot be a bound parameter, so it is spliced into the statement, while the
    // request number is bound. Pass only table names written out in the tests.
    int count(const char *table, const QString &requestNum)
    {
        return lab.count(QStringLiteral("SELECT count(*) FROM %1 WHERE RequestNum = ?").arg(QLatin1String(table)),
                         {requestNum});
    }

    // Loads the report for the request into the session. ASSERT_TRUE needs a void function and
    // leaves only this helper, so after a failure here the caller still runs on.
    void openReport(const QString &requestNum)
    {
        lab.openRequest(requestNum);
        const auto choice = reporting::ResultReportRule::choose(session());
        ASSERT_TRUE(choice.has_value());
        reporting::Open_LabReport(reporting::ComponentFolder::filePath(choice->templateFile),
                                  QStringLiteral("LABORATORY"), choice->values);
    }

    // The caller owns the window. Verification is switched on before show(), and the wait for
    // activation lets the clicks that follow reach a window that is really up.
    std::unique_ptr<frmReportViewer> openViewer(const QString &requestNum)
    {
        openReport(requestNum);
        auto viewer = std::make_unique<frmReportViewer>();
        viewer->setWithVerification(true);
        viewer->setWindowTitle(QStringLiteral("Laboratory Result"));
        viewer->show();
        viewer->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
        return viewer;
    }

    // Checks that the button is visible and enabled first, because a disabled widget ignores the
    // click and the test would then fail later without naming the button.
    static void click(frmReportViewer &viewer, const char *name)
    {
        auto *b = viewer.findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Opens the report anew on each call, so the text reflects the rows as they are now. The file
    // is named after the request, and opening it WriteOnly truncates it, so a second call in one
    // test replaces the first PDF.
    QString reportText(const QString &requestNum)
    {
        openReport(requestNum);
        const QString path = lab.filePath(QStringLiteral("report-%1.pdf").arg(requestNum));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(session().Report->renderPdf().pdf);
        // Closed before reading back, so that buffered bytes are on disk when pdfText opens the
        // same path.
        file.close();
        return ReportFixture::pdfText(path);
    }

    // One grid row saved as the result entry saves it: the cut-off save, then
    // the hematology update with the save's employee (no sample).
    void saveRow(const QString &requestNum, int row, const QString &item, const QString &value,
                 const QString &result, const QString &remarks, const QString &employee)
    {
        // The employee is handed only to the second of the two calls, so both belong to one save.
        // The callers therefore wrap saveRow in a transaction.
        db::LabContract::CutOffRow r;
        r.accessionNum = QStringLiteral("102");
        r.requestNum = requestNum;
        r.itemId = item;
        r.formType = QStringLiteral("5");
        // The item code stands in as exam name, which is why the history expected further down
        // shows row 1 as HBSAG.
        r.examName = item;
        r.patientValue = value;
        // Must equal the cut-off the stored rows hold: the differences the tests expect name a
        // changed value and no changed cut-off.
        r.cutOffValue = QStringLiteral("1.00");
        r.result = result;
        r.remarks = remarks;
        r.rowNumber = QString::number(row);
        db::LabContract::saveWithCutOff(lab.conn(), r);
        db::LabContract::updateDownloadedHemaResult(lab.conn(), QStringLiteral("2"), QString(), requestNum, employee,
                                                    QStringLiteral("12/24/2026"), QStringLiteral("AX1"));
    }
};

// 24002 was saved by MT001 (its logbook entry); the session's employee is MT001.
TEST_F(Amendments, FourEyesRuleRefusesTheSaverAtTheViewerRecordsItAndLetsAnotherEmployeeVerify)
{
    // The blanks are deliberate: a "Y" with spaces around it still switches the rule on, though
    // "y" and "YES" do not.
    setFourEyes(QStringLiteral(" Y "));
    auto viewer = openViewer(QStringLiteral("24002"));
    // Both buttons ask for a verification. A refusal leaves the window open, so the second can be
    // clicked in the same viewer.
    for (const char *name : {"cmdVerify", "cmdPrint"}) {
        click(*viewer, name);
        // Stops here if nothing was shown, because last() must not be called on an empty list.
        ASSERT_FALSE(MessageBoxService::shown().isEmpty()) << name;
        const std::string text = MessageBoxService::shown().last().text.toStdString();
        EXPECT_THAT(text, HasSubstr("saved by MT001 (JOANA SILVA, RMT), so they may not be verified by MT001 "
                                    "(JOANA SILVA, RMT)"));
        EXPECT_THAT(text, HasSubstr("four-eyes rule"));
        EXPECT_TRUE(viewer->isVisible()) << name;
    }
    EXPECT_EQ(count("tbLabResultVerification", "24002"), 0);
    EXPECT_FALSE(viewer->ResultVerified());
    // Two rows, one for each button clicked. The employee who tried and the one who saved are both
    // MT001, and the supervisor is recorded with them.
    EXPECT_EQ(lab.count(QStringLiteral("SELECT count(*) FROM tbLabVerificationRefusal WHERE RequestNum = '24002' "
                                       "AND EmployeeCode = 'MT001' AND SupervisorId = 'SUP01' AND SavedBy = 'MT001'")),
              2);

    // Another employee at the same window verifies.
    session().EmployeeCode = QStringLiteral("MT002");
    // The window is not reopened: the rule is applied at the click, to the employee the session
    // names at that moment. MT002 did not save 24002, so the verification is stored and the window
    // closes.
    click(*viewer, "cmdVerify");
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(session().ViewerVerified);
    EXPECT_EQ(count("tbLabResultVerification", "24002"), 1);
}

// Off unless the row reads "Y": the saver verifies as the design has it.
TEST_F(Amendments, FourEyesRuleIsOffUnlessTheLaboratorysSettingReadsY)
{
    // Lower case, a longer word and an empty value all count as off, so the comparison is exact
    // apart from surrounding blanks.
    for (const QString &value : {QStringLiteral("N"), QStringLiteral("y"), QStringLiteral("YES"), QString()}) {
        setFourEyes(value);
        // The setting is read anew in each pass, so each value just written is the one judged.
        EXPECT_FALSE(FourEyesRule::read(lab.conn()).isOn()) << value.toStdString();
    }
    // A missing row is off as well. It comes after the loop because setFourEyes cannot bring the
    // row back.
    lab.exec(QStringLiteral("DELETE FROM tbLabSetting WHERE SettingName = 'FourEyesRule'"));
    EXPECT_FALSE(FourEyesRule::read(lab.conn()).isOn());
    // The session's employee is still MT001, the saver, so this verification would be refused with
    // the rule on. No refusal may be recorded either.
    auto viewer = openViewer(QStringLiteral("24002"));
    click(*viewer, "cmdVerify");
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(count("tbLabResultVerification", "24002"), 1);
    EXPECT_EQ(count("tbLabVerificationRefusal", "24002"), 0);
}

// A second workstation or another program calling the procedure itself.
TEST_F(Amendments, TheLaboratoryRefusesTheSaversVerificationWhenAskedDirectly)
{
    setFourEyes(QStringLiteral("Y"));
    // The second spelling must count as the same person: case and surrounding blanks in an
    // employee code do not get round the rule.
    for (const QString &code : {QStringLiteral("MT001"), QStringLiteral(" mt001 ")}) {
        try {
            db::LabContract::saveVerifyResults(lab.conn(), QStringLiteral("24002"), code, QStringLiteral("SUP01"));
            // Reached only if the call did not throw. ADD_FAILURE lets the loop go on to the other
            // spelling, where FAIL would end the test.
            ADD_FAILURE() << "the verification by " << code.toStdString() << " was stored";
        } catch (const db::DatabaseException &e) {
            EXPECT_THAT(e.description().toStdString(), HasSubstr("Four-eyes rule")) << code.toStdString();
            // Both engines name the rule in the error, but the saver's code and name are expected
            // only from the server.
            if (lab.onServer()) {
                EXPECT_THAT(e.description().toStdString(), HasSubstr("saved by MT001 (JOANA SILVA, RMT)"));
            }
        }
    }
    // A plain INSERT past the procedure must be refused too, so the rule has to hold at the table
    // itself.
    EXPECT_THROW(lab.exec(QStringLiteral("INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode) VALUES "
                                         "('24002', 'MT001')")),
                 std::exception);
    // Covers all three attempts above, the two calls and the INSERT.
    EXPECT_EQ(count("tbLabResultVerification", "24002"), 0);

    // The same call with another employee is stored, so the refusal concerns the person and does
    // not lock the request.
    db::LabContract::saveVerifyResults(lab.conn(), QStringLiteral("24002"), QStringLiteral("MT002"),
                                       QStringLiteral("SUP01"));
    EXPECT_EQ(count("tbLabResultVerification", "24002"), 1);
}

// 24003 is verified; the middleware corrects its HBsAg value behind the
// component's back.
TEST_F(Amendments, AChangeByAnotherProgramIsRecordedClearsTheVerificationAndAmendsTheReport)
{
    // If 24003 did not start out verified, the checks on wasVerified and on the cleared
    // verification would prove nothing.
    ASSERT_EQ(count("tbLabResultVerification", "24003"), 1);
    EXPECT_FALSE(reportText(QStringLiteral("24003")).contains(QLatin1String("AMENDED")));

    // Two columns of one row change in one statement, so one change holding both pairs of values
    // is expected, not two.
    lab.exec(QStringLiteral("UPDATE tbLabResultCutOff SET PatientValue = '1.35', result = 'REACTIVE' "
                            "WHERE RequestNum = '24003' AND RowNumber = 1"));

    const AmendmentTrail trail = AmendmentTrail::read(lab.conn(), QStringLiteral("24003"));
    ASSERT_TRUE(trail.kept());
    ASSERT_EQ(trail.changes().size(), 1);
    const AmendmentTrail::Change &change = trail.changes().first();
    EXPECT_EQ(change.rowNumber, 1);
    EXPECT_FALSE(change.removed);
    EXPECT_EQ(change.itemId, "HBSAG");
    EXPECT_EQ(change.oldValue, "0.35");
    EXPECT_EQ(change.newValue, "1.35");
    EXPECT_EQ(change.oldResult, "NON-REACTIVE");
    EXPECT_EQ(change.newResult, "REACTIVE");
    // The statement left the cut-off alone. Old and new are equal, and differences() below does
    // not mention it.
    EXPECT_EQ(change.oldCutOff, change.newCutOff);
    EXPECT_TRUE(change.employeeCode.isEmpty()) << "no save of the result entry made it";
    EXPECT_THAT(change.madeBy().toStdString(), HasSubstr("another program"));
    EXPECT_TRUE(change.wasVerified);
    // Follows from the request having been verified when the change was made. The changes to the
    // unverified 24002 in the next test leave amended() false.
    EXPECT_TRUE(trail.amended());
    EXPECT_EQ(change.differences(), "value 0.35 -> 1.35; result NON-REACTIVE -> REACTIVE");

    EXPECT_EQ(count("tbLabResultVerification", "24003"), 0) << "the verification is cleared";
    // The request is opened again so that the session's context is loaded from the database after
    // the change.
    lab.openRequest(QStringLiteral("24003"));
    EXPECT_FALSE(session().context.ResultVerified) << "the request must be verified again";

    const QString text = reportText(QStringLiteral("24003"));
    EXPECT_TRUE(text.contains(QLatin1String("AMENDED"))) << text.toStdString();
    // A changed row prints its new value with the prior one in brackets, here "1.35 (was 0.35)".
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("1\\.35 \\(was 0\\.35\\)")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Result not yet verified.")));
    EXPECT_FALSE(text.contains(QLatin1String("125.60 (was"))) << "an unchanged row shows no prior value";

    // Verified again, the report stays an amended one.
    db::LabContract::saveVerifyResults(lab.conn(), QStringLiteral("24003"), QStringLiteral("MT002"),
                                       QStringLiteral("SUP01"));
    // The new verification does not remove the mark, because the recorded change still says it was
    // made to a verified request.
    const QString again = reportText(QStringLiteral("24003"));
    EXPECT_TRUE(again.contains(QLatin1String("AMENDED")));
    EXPECT_TRUE(again.contains(QLatin1String("Result verified by")));
}

// 24002 (saved by MT001, not verified) saved again by MT002: an unchanged
// row records nothing, a changed one and an emptied one are recorded under
// MT002, who is then one of its savers.
TEST_F(Amendments, TheResultEntrysSavesAreRecordedUnderTheSavesEmployee)
{
    {
        // One save is one transaction. Without the commit its rows would be rolled back at the end
        // of the block, as the last test relies on.
        db::Transaction transaction(lab.conn());
        saveRow(QStringLiteral("24002"), 1, QStringLiteral("HBSAG"), QStringLiteral("0.42"),
                QStringLiteral("NON-REACTIVE"), QStringLiteral("Specimen slightly hemolysed"), QStringLiteral("MT002"));
        transaction.commit();
    }
    EXPECT_TRUE(AmendmentTrail::read(lab.conn(), QStringLiteral("24002")).changes().isEmpty());
    // The rule is built switched on, so the check does not depend on the laboratory's setting. An
    // empty answer means that MT002 may verify.
    EXPECT_FALSE(FourEyesRule(true).check(lab.conn(), QStringLiteral("24002"), QStringLiteral("MT002")).has_value())
        << "a save that changed nothing makes nobody a saver";

    {
        db::Transaction transaction(lab.conn());
        // Only the value differs from the stored row, 0.42 against 0.55; result and remark are
        // repeated so that they add no difference.
        saveRow(QStringLiteral("24002"), 1, QStringLiteral("HBSAG"), QStringLiteral("0.55"),
                QStringLiteral("NON-REACTIVE"), QStringLiteral("Specimen slightly hemolysed"), QStringLiteral("MT002"));
        // A row saved with empty item, value, result and remarks is an emptied one, and the trail
        // must record it as removed.
        saveRow(QStringLiteral("24002"), 2, QString(), QString(), QString(), QString(), QStringLiteral("MT002"));
        transaction.commit();
    }
    const AmendmentTrail trail = AmendmentTrail::read(lab.conn(), QStringLiteral("24002"));
    // Guards the at(0) and at(1) below. The changes are expected in the order they were saved, row
    // 1 and then row 2.
    ASSERT_EQ(trail.changes().size(), 2);
    EXPECT_EQ(trail.changes().at(0).differences(), "value 0.42 -> 0.55");
    EXPECT_TRUE(trail.changes().at(1).removed);
    EXPECT_EQ(trail.changes().at(1).rowNumber, 2);
    // The removed row's value stays readable in the trail.
    EXPECT_EQ(trail.changes().at(1).oldValue, "0.08");
    for (const AmendmentTrail::Change &c : trail.changes()) {
        EXPECT_EQ(c.madeBy(), "MT002 (PETER KOWALSKI, RMT)");
        EXPECT_FALSE(c.wasVerified);
    }
    EXPECT_FALSE(trail.amended());
    EXPECT_EQ(count("tbLabResultSaveMark", "24002"), 0) << "the save leaves no mark behind";

    // The history as the user reads it, each event's time left out: the old
    // values are the laboratory's rows as they stood, the new ones as saved.
    QStringList shown = RequestHistory::read(lab.conn(), QStringLiteral("24002")).lines();
    // The pattern is anchored to the start of each line and takes in the two blanks after the
    // time. The heading and the indented detail lines carry no time and stay as they are.
    shown.replaceInStrings(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ")),
                           QStringLiteral("<when>  "));
    // A heading, then two lines for each change. The removed row keeps the exam name it had,
    // Anti-HCV, since the save gave it none, and its detail line lists what it held instead of old
    // and new values.
    const QStringList history{
        QStringLiteral("Request 24002: 2 changes."),
        // The row carries the exam name this save gave it (its item).
        QStringLiteral("<when>  row 1 HBSAG, by MT002 (PETER KOWALSKI, RMT); the request was not verified"),
        QStringLiteral("    value 0.42 -> 0.55"),
        QStringLiteral("<when>  row 2 Anti-HCV, by MT002 (PETER KOWALSKI, RMT); the request was not verified"),
        QStringLiteral("    removed; it held value 0.08, result NON-REACTIVE, cut-off 1.00"),
    };
    EXPECT_EQ(shown, history) << shown.join(u'\n').toStdString();

    const FourEyesRule rule(true);
    // Savers add up: MT002's save does not free MT001, whose logbook entry still counts. The
    // refusal names the saver who matches the employee asked about, not simply the latest one.
    for (const char *saver : {"MT002", "MT001"}) {
        const auto refusal = rule.check(lab.conn(), QStringLiteral("24002"), QString::fromLatin1(saver));
        ASSERT_TRUE(refusal.has_value()) << saver;
        EXPECT_EQ(refusal->savedBy.code, QString::fromLatin1(saver));
    }
    // SUP01 saved nothing on this request, so the rule lets that employee verify.
    EXPECT_FALSE(rule.check(lab.conn(), QStringLiteral("24002"), QStringLiteral("SUP01")).has_value());
}

// A save that fails rolls its changes back with it: the trail holds none.
TEST_F(Amendments, AFailedSaveLeavesNothingInTheTrail)
{
    // Makes the second saveRow below fail after the first has gone through, so that there is
    // something to roll back.
    lab.refuseRow(QStringLiteral("tbLabResultCutOff"), 7, QStringLiteral("refused for the test"));
    {
        // Never committed: leaving the block destroys the transaction, which undoes the saved row
        // 1 along with its recorded change.
        db::Transaction transaction(lab.conn());
        saveRow(QStringLiteral("24002"), 1, QStringLiteral("HBSAG"), QStringLiteral("0.99"),
                QStringLiteral("NON-REACTIVE"), QString(), QStringLiteral("MT002"));
        // Catches the exception here, so the test goes on to the checks after the rollback.
        EXPECT_ANY_THROW(saveRow(QStringLiteral("24002"), 7, QStringLiteral("AHCV"), QStringLiteral("0.10"),
                                 QStringLiteral("NON-REACTIVE"), QString(), QStringLiteral("MT002")));
    }
    EXPECT_TRUE(AmendmentTrail::read(lab.conn(), QStringLiteral("24002")).changes().isEmpty());
    // The result row must be back at 0.42 instead of 0.99. An empty trail alone would not show
    // that the save itself was undone.
    EXPECT_EQ(lab.count(QStringLiteral("SELECT count(*) FROM tbLabResultCutOff WHERE RequestNum = '24002' AND "
                                       "PatientValue = '0.42'")),
              1);
}

} // namespace
