// Release by rule through the real window, on a demo laboratory per test
// (embedded, or on the PostgreSQL test server): the demo's 24020 (Anti-HBs
// 12.40, saved by MT001) is held by the delta check against the patient's
// verified 8.40 of 24021. With a clear row added, "Verify the 1 clear
// results" releases only that row, names the held one and why, and the
// laboratory records both decisions; the four-eyes rule refuses the saver,
// and with autoverification off nothing is released.
#include "DemoWindow.h"
#include "ModalDriver.h"

#include "component/PatientContext.h"
#include "component/RequestHistory.h"
#include "component/SessionConnection.h"
#include "component/SessionState.h"
#include "component/clsLISResultEntry.h"
#include "database/Recordset.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"
#include "widgets/PictureButton.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
using tessaly::testing::control;
using widgets::FlexGrid;
using widgets::MessageRequest;

// Drives the real result window through a release by rule and checks what it shows, what it says
// and what it writes. Each test starts from its own demo laboratory, where init gives request
// 24020 a clear second row beside the held first one and turns both settings on. A test changes
// settings if it needs to, calls openRequest for one employee, then clicks. Message boxes are
// answered by a handler that also collects them, so the checks compare the grid, the collected
// texts and the decision table. Those three must tell the same story.
class frmDownloadedRuleReleaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void theClearRowIsVerifiedAndTheHeldOneIsLeftWithItsReason();
    void theSaverIsRefusedByTheFourEyesRule();
    void withAutoverificationOffNothingIsReleased();
    void theViewerNamesTheHeldResultForThePersonWhoVerifies();

private:
    // As Show_ResultEntry opens 24020 for `employee`.
    void openRequest(const QString &employee);
    // Reads the first column of the first row, so it suits a SELECT count(*), which returns one
    // row even when nothing matches.
    int count(const QString &sql) const { return int(m_lab->query(sql).field(0).toInteger()); }
    // Flattens the decision table into one string, rows parted by semicolons and ordered by row
    // number so that the comparison is stable. No decisions give an empty string; an empty RuleID
    // leaves two spaces in a row, as in "2 RELEASED  MT01".
    QString decisions() const
    {
        QStringList rows;
        db::Recordset set = m_lab->query(QStringLiteral(
            "SELECT RowNumber, Decision, RuleID, EmployeeCode FROM tbLabAutoVerifyDecision ORDER BY RowNumber"));
        for (set.moveFirst(); !set.eof(); set.moveNext())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(set.field(0).toText(), set.field(1).toText(), set.field(2).toText(), set.field(3).toText());
        return rows.join(QLatin1Char(';'));
    }

    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<frmDownloaded> m_window;
    QList<MessageRequest> m_messages;
};

void frmDownloadedRuleReleaseTest::init()
{
    // QtTest runs all the tests on one object, so messages of the test before would otherwise be
    // counted here.
    m_messages.clear();
    // In place before any window exists. Each box gets its default answer, so no test waits for a
    // person, and the request is kept for the checks.
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.defaultAnswer();
    });
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
    // A second exam of 24020 that no rule holds, saved with the first.
    m_lab->query(QStringLiteral("INSERT INTO tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES ('24020', 'AHCV', 2)"));
    // Copied from row 1, so both rows share their saving data and differ in exam and values. 0.08
    // lies below the cut-off of 1.00, which agrees with NON-REACTIVE. If row 1 were absent, the
    // SELECT would yield nothing and no row would be added.
    m_lab->query(QStringLiteral(
        "INSERT INTO tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue, "
        "result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) SELECT RequestNum, 2, 'AHCV', FormType, "
        "'Anti-HCV', '0.08', '1.00', 'NON-REACTIVE', Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved "
        "FROM tbLabResultCutOff WHERE RequestNum = '24020' AND RowNumber = 1"));
    m_lab->query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = 'Y' WHERE SettingName IN ('AutoVerify', 'FourEyesRule')"));
}

void frmDownloadedRuleReleaseTest::cleanup()
{
    // The window goes first, while the answerer and the laboratory it was opened on still exist.
    // QtTest calls cleanup after a failed test too, so a window left by an early return is closed
    // here before the last check.
    m_window.reset();
    m_answerer.reset();
    m_lab.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

void frmDownloadedRuleReleaseTest::openRequest(const QString &employee)
{
    // The session is shared state that outlives a test, so the request and the employee are set
    // anew each time, before the loading calls and the window that follow.
    auto &session = component::SessionState::current();
    session.RequestNum = QStringLiteral("24020");
    session.EmployeeCode = employee;
    session.SupervisorId = QStringLiteral("SUP01");
    component::clsLISResultEntry::readHospitalHeader();
    component::clsLISResultEntry::readReportLogon();
    component::Load_PatientContext(session.RequestNum);
    m_window = tessaly::testing::openDemoWindow();
}

void frmDownloadedRuleReleaseTest::theClearRowIsVerifiedAndTheHeldOneIsLeftWithItsReason()
{
    // Read from the laboratory instead of written out, so the expected reason follows whatever
    // date the demo data carries.
    const QString earlierDate = m_lab->query(QStringLiteral("SELECT DateSubmitted FROM tbLabResultCutOff WHERE "
                                                            "RequestNum = '24021'"))
                                    .field(0)
                                    .toDateTime()
                                    .date()
                                    .toString(QStringLiteral("yyyy-MM-dd"));
    // The change is (12.40 - 8.40) / 8.40 = 47.6 %, shown as 48 % and above the limit of 20 %.
    const QString reason =
        QStringLiteral("held: delta check, 12.40 against 8.40 on %1, change 48 % over 20 %").arg(earlierDate);
    openRequest(QStringLiteral("MT01"));
    auto *grid = control<FlexGrid>(*m_window, "msfgRequest");
    // The held row says so in words beside its badge, and why.
    QVERIFY2(grid->rowFlag(1).endsWith(QStringLiteral("HELD")), qPrintable(grid->rowFlag(1)));
    QVERIFY2(grid->rowFlagExplanation(1).contains(reason), qPrintable(grid->rowFlagExplanation(1)));
    QVERIFY(!grid->rowFlag(2).contains(QStringLiteral("HELD")));

    auto *release = control<widgets::PictureButton>(*m_window, "cmdVerifyClear");
    QVERIFY(release->isVisible());
    QVERIFY(release->isEnabled());
    QCOMPARE(release->accessibleName(), QStringLiteral("Verify the 1 clear results"));
    QTest::mouseClick(release, Qt::LeftButton);

    // Checked before at(0) is read: a failing QCOMPARE leaves the test, so an empty list is never
    // indexed.
    QCOMPARE(m_messages.size(), 1);
    const QString said = m_messages.at(0).text;
    QVERIFY2(said.startsWith(QStringLiteral("1 clear result of request 24020 verified by rule.")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Anti-HBs (row 1): ") + reason), qPrintable(said));
    // Row 1 is held by rule 1; row 2 is released with no rule to name, hence the two spaces.
    QCOMPARE(decisions(), QStringLiteral("1 HELD 1 MT01;2 RELEASED  MT01"));
    QVERIFY2(!release->isEnabled(), "the rows are decided once");
    // A release by rule is recorded as a decision and adds no row to the verification table.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbLabResultVerification WHERE RequestNum = '24020'")), 0);

    // Joined into one text, so the checks need not know at which line an event stands.
    const QString history =
        component::RequestHistory::read(component::sessionConnection(), QStringLiteral("24020")).lines().join('\n');
    QVERIFY2(history.contains(QStringLiteral("row 1 Anti-HBs 12.40 held by rule 1 (asked by MT01 (ANA REYES, RMT)): ") +
                              reason),
             qPrintable(history));
    QVERIFY2(history.contains(QStringLiteral("row 2 Anti-HCV 0.08 released by rule")), qPrintable(history));
}

// MT001 saved the rows, so the whole request is refused: not even the hold on row 1 is recorded as
// a decision, but the refusal itself is.
void frmDownloadedRuleReleaseTest::theSaverIsRefusedByTheFourEyesRule()
{
    openRequest(QStringLiteral("MT001"));
    QTest::mouseClick(control<widgets::PictureButton>(*m_window, "cmdVerifyClear"), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).text.contains(QStringLiteral("were saved by MT001 (JOANA SILVA, RMT)")),
             qPrintable(m_messages.at(0).text));
    QCOMPARE(decisions(), QString());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbLabVerificationRefusal WHERE RequestNum = '24020'")), 1);
}

void frmDownloadedRuleReleaseTest::withAutoverificationOffNothingIsReleased()
{
    // Overrides the Y from init, and before the window opens, because the button is checked as it
    // stands on opening.
    m_lab->query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = 'N' WHERE SettingName = 'AutoVerify'"));
    openRequest(QStringLiteral("MT01"));
    auto *release = control<widgets::PictureButton>(*m_window, "cmdVerifyClear");
    QVERIFY(!release->isEnabled());
    QVERIFY2(release->toolTip().contains(QStringLiteral("tessaly-host lab set AutoVerify on")), qPrintable(release->toolTip()));
    // The held row is marked all the same.
    QVERIFY(control<FlexGrid>(*m_window, "msfgRequest")->rowFlag(1).endsWith(QStringLiteral("HELD")));
    // Marking a row as held on screen writes no decision.
    QCOMPARE(decisions(), QString());
}

// The supervisor opens the report of 24020 from the window: the viewer says,
// under the pages, which result the rules hold and why, before anyone
// verifies it.
void frmDownloadedRuleReleaseTest::theViewerNamesTheHeldResultForThePersonWhoVerifies()
{
    openRequest(QStringLiteral("SUP01"));
    tessaly::testing::ModalDriver viewer;
    QString notice;
    bool shown = false;
    // Registered before the click that opens the viewer. What the label shows is copied out while
    // the viewer is up, then Escape closes it; the checks come afterwards, on the copies. A
    // missing label leaves shown false and fails the test.
    viewer.whenShown(QStringLiteral("frmReportViewer"), [&](QWidget *w) {
        auto *label = w->findChild<QLabel *>(QStringLiteral("lblNotice"));
        shown = label && label->isVisible();
        notice = label ? label->text() : QString();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(control<QToolButton>(*m_window, "cmdPrint"), Qt::LeftButton);
    QVERIFY2(viewer.seen() == QStringLiteral("frmReportViewer"), qPrintable(viewer.seen()));
    QVERIFY(shown);
    // The expected text stops before the date, so this test needs no query for it.
    QVERIFY2(notice.contains(QStringLiteral("Anti-HBs (row 1): held: delta check, 12.40 against 8.40 on ")),
             qPrintable(notice));
    // The clear row must not appear among the held ones.
    QVERIFY2(!notice.contains(QStringLiteral("Anti-HCV")), qPrintable(notice));
}

QTEST_MAIN(frmDownloadedRuleReleaseTest)
#include "frmDownloadedRuleReleaseTest.moc"
