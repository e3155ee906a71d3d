// A verified result amended in the window, by a person, with a reason, on
// the real window and a demo laboratory per test (embedded, or on the
// PostgreSQL test server): in edit mode the technologist's save of the
// verified request 24003 asks why, the laboratory records who and why in its
// change trail and clears the verification, the four-eyes rule counts the
// amending employee as a saver, and the report exported after the
// re-verification, read back with pdftotext, prints AMENDED with the prior
// value. Cancelling the question writes nothing; plain entry and verify mode
// keep the verified results locked.
#include "DemoWindow.h"
#include "ModalDriver.h"
#include "PdfText.h"

#include "component/PatientContext.h"
#include "component/RequestHistory.h"
#include "component/SessionState.h"
#include "component/SessionConnection.h"
#include "component/clsLISResultEntry.h"
#include "database/Recordset.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
using tessaly::testing::clickCell;
using tessaly::testing::control;
using tessaly::testing::ModalDriver;
using widgets::FlexGrid;
using widgets::MessageRequest;

namespace {

// The rows of the data-driven test at the end. They stand for combinations of the session's two
// flags: Entry sets neither, Verify sets VerifyMode alone, EditAndVerify sets both.
enum class Mode { Entry, Verify, EditAndVerify };

// Typed into the dialog and later compared with what the laboratory stored. The apostrophe would
// end a quoted SQL literal early, so a query looking for this text has to bind it as a parameter.
const QString Reason = QStringLiteral("HBsAg read from the second sample's run");

} // namespace

// QTest carries the values of a data column by their meta type. The macro specialises a template
// of Qt's, so it stands at file scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Mode)

class frmDownloadedAmendmentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, and again around each row of
    // a data-driven one, so no two rows share a laboratory or a window.
    void init();
    void cleanup();

    void editingAmendsWithAReasonAndTheReverifiedReportIsAmended();
    void cancellingTheReasonWritesNothingAndAReasonLaterSaves();
    void aBrokenCharacterInTheReasonIsRefusedNamingIt();
    void entryAndVerifyModeKeepVerifiedResultsLocked_data();
    void entryAndVerifyModeKeepVerifiedResultsLocked();

private:
    // As Show_ResultEntry opens 24003 for MT001: header, logon and the
    // request's context (verified) from the laboratory.
    void openVerifiedRequest();
    // Dereferences m_window, which stays null until openVerifiedRequest has run, so no control can
    // be asked for before that.
    template<class W>
    W *child(const char *name) const
    {
        return control<W>(*m_window, name);
    }
    void typeValue(int row, const QString &text);
    // The saved rows, the standing verifications, the change trail and the
    // save marks of 24003, as texts.
    QStringList laboratoryState() const;
    // For queries that give one number: it reads the first column of the first row, and a count(*)
    // without grouping gives that row even when nothing matches.
    int count(const QString &sql) const { return int(m_lab->query(sql).field(0).toInteger()); }
    QStringList history() const;

    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<frmDownloaded> m_window;
    // Filled by the answerer's callback and emptied in init. A test that expects silence checks
    // that it is empty, and one that expects a refusal reads its first entry.
    QList<MessageRequest> m_messages;
};

void frmDownloadedAmendmentTest::init()
{
    m_messages.clear();
    // Each message is recorded and answered at once with its default, so a test runs on without
    // anyone at the screen. The answerer is in place before the laboratory and the window are
    // made, and what they may say is recorded too.
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.defaultAnswer();
    });
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
}

void frmDownloadedAmendmentTest::cleanup()
{
    // The window goes first, while the answerer and the laboratory it works with still exist.
    // Resetting an empty pointer does nothing, so this also holds for a test that stopped before
    // opening its window. The check for windows left open comes last, once this one is destroyed.
    m_window.reset();
    m_answerer.reset();
    m_lab.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

// Sets the request and the people but not EditMode or VerifyMode: a test sets the mode it needs
// before calling this, so that the window is opened with it. The employee is set anew each time,
// as one test switches the session to the supervisor halfway through.
void frmDownloadedAmendmentTest::openVerifiedRequest()
{
    auto &session = component::SessionState::current();
    session.RequestNum = QStringLiteral("24003");
    session.EmployeeCode = QStringLiteral("MT001");
    session.EmployeeName = QStringLiteral("JOANA SILVA, RMT");
    session.SupervisorId = QStringLiteral("SUP01");
    component::clsLISResultEntry::readHospitalHeader();
    component::clsLISResultEntry::readReportLogon();
    component::Load_PatientContext(session.RequestNum);
    // Each test here starts from a verified request, so this is checked before the window is
    // opened.
    QVERIFY(session.context.ResultVerified);
    m_window = tessaly::testing::openDemoWindow();
}

// Replaces the value in column 3 of a grid row by keystrokes in txtResult, the editor that the
// click on the cell brings up. No Enter or Tab follows: the text counts as typed with its last
// key.
void frmDownloadedAmendmentTest::typeValue(int row, const QString &text)
{
    clickCell(child<FlexGrid>("msfgRequest"), row, 3);
    auto *editor = child<QLineEdit>("txtResult");
    // Backspace deletes to the left, so the cursor must stand at the end first. The number of
    // presses is fixed before the loop from the length of the old text: "0.35" takes four.
    QTest::keyClick(editor, Qt::Key_End);
    for (qsizetype n = editor->text().size(); n > 0; --n)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// Flattens what a save could touch into one list of texts, so that comparing a list taken before
// with one taken after shows whether anything was written.
QStringList frmDownloadedAmendmentTest::laboratoryState() const
{
    QStringList rows;
    // Adds one text for each row, its cells joined by '|'. A query without rows adds nothing, so a
    // verification that vanished shows as a shorter list.
    auto add = [&](const char *sql) {
        db::Recordset set = m_lab->query(QString::fromLatin1(sql));
        for (set.moveFirst(); !set.eof(); set.moveNext()) {
            QStringList cells;
            for (int c = 0; c < set.columnCount(); ++c)
                cells << set.field(c).toText();
            rows << cells.join(QLatin1Char('|'));
        }
    };
    // Ordered by row number, as two lists are equal only if their rows come in the same order.
    add("SELECT RowNumber, PatientValue, result, Remarks, AccessionNum, DateSaved FROM tbLabResultCutOff "
        "WHERE RequestNum = '24003' ORDER BY RowNumber");
    add("SELECT EmployeeCode, SupervisorId, DateVerified FROM tbLabResultVerification WHERE RequestNum = '24003'");
    // The number of entries is enough here: a save that reached the trail would raise it.
    add("SELECT count(*) FROM tbLabResultChange WHERE RequestNum = '24003'");
    // Counted over the whole table, with no filter on the request.
    add("SELECT count(*) FROM tbLabResultSaveMark");
    return rows;
}

QStringList frmDownloadedAmendmentTest::history() const
{
    // Read over the session's own connection, not the one m_lab queries with, and so as the
    // program itself would read it.
    return component::RequestHistory::read(component::sessionConnection(), QStringLiteral("24003")).lines();
}

// MT001 corrects HBsAg of the verified 24003 (saved by MT002, verified by
// MT002) from 0.35 to 1.35 in edit mode, with the four-eyes rule on.
void frmDownloadedAmendmentTest::editingAmendsWithAReasonAndTheReverifiedReportIsAmended()
{
    m_lab->query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = 'Y' WHERE SettingName = 'FourEyesRule'"));
    // The exported report is read back further down from the laboratory's fax folder, hence the
    // fax flag on the request.
    m_lab->query(QStringLiteral("UPDATE tbLabMaster SET FaxResult = 'Y' WHERE RequestNum = '24003'"));
    component::SessionState::current().EditMode = true;
    openVerifiedRequest();
    auto *save = child<QToolButton>("cmdSave");
    QVERIFY2(save->isEnabled(), "editing, the technologist may amend verified results");

    typeValue(1, QStringLiteral("1.35"));
    // Column 4 holds the result worked out from the value. It was NON-REACTIVE at 0.35, so this
    // one edit changes two columns, and both must appear in the history.
    QCOMPARE(child<FlexGrid>("msfgRequest")->textMatrix(1, 4), QStringLiteral("REACTIVE"));

    // "View Result" saves first: the reason is asked, and required (OK stays
    // disabled over blanks).
    ModalDriver reason;
    // Starts as the failing value, so a dialog that never showed cannot pass for one that kept OK
    // disabled. The handlers only collect what they see, and the checks follow after the click: a
    // QVERIFY inside a lambda would leave the lambda, not the test.
    bool okOverBlanks = true;
    QString question;
    reason.whenShown(QStringLiteral("frmAmendmentReason"), [&](QWidget *dialog) {
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtReason"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        question = dialog->findChild<QLabel *>(QStringLiteral("lblQuestion"))->text();
        QTest::keyClicks(box, QStringLiteral("   "));
        okOverBlanks = ok->isEnabled();
        // The blanks are taken out again, since the stored reason is compared with Reason as a
        // whole.
        box->clear();
        QTest::keyClicks(box, Reason);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // The viewer then shows the amended request unverified. The amending
    // employee is a saver now, so MT001 is refused; the supervisor verifies,
    // and the run exports the report.
    ModalDriver viewer;
    // No count can be -1, so a viewer that never opened is not mistaken for a cleared
    // verification.
    int verificationsWhileAmended = -1;
    QStringList amended;
    bool refusedStaysOpen = false;
    viewer.whenShown(QStringLiteral("frmReportViewer"), [&](QWidget *w) {
        // This and the history must be read here, between the amendment and the new verification.
        // After the run a verification stands again, and the count would no longer show that the
        // save had cleared it.
        verificationsWhileAmended =
            count(QStringLiteral("SELECT count(*) FROM tbLabResultVerification WHERE RequestNum = '24003'"));
        amended = history();
        auto *verify = w->findChild<QAbstractButton *>(QStringLiteral("cmdVerify"));
        QTest::mouseClick(verify, Qt::LeftButton);
        refusedStaysOpen = w->isVisible();
        // The same button in the same viewer now acts for another employee: the first click was
        // MT001's, who has just become a saver, and this one is the supervisor's.
        component::SessionState::current().EmployeeCode = QStringLiteral("SUP01");
        QTest::mouseClick(verify, Qt::LeftButton);
    });
    // Both dialogs run inside this click, the reason first and then the viewer, which is why their
    // drivers are set up beforehand. When it returns, the amendment, the refusal, the
    // re-verification and the export are all done.
    QTest::mouseClick(child<QToolButton>("cmdPrint"), Qt::LeftButton);
    QVERIFY(reason.acted());
    QVERIFY(!okOverBlanks);
    QVERIFY2(question.contains(QStringLiteral("request 24003 are verified")), qPrintable(question));
    QVERIFY(viewer.acted());
    QCOMPARE(verificationsWhileAmended, 0);

    // The laboratory holds the new value, who and why.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbLabResultCutOff WHERE RequestNum = '24003' AND RowNumber = 1 "
                                  "AND PatientValue = '1.35' AND result = 'REACTIVE'")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbLabResultSaveMark")), 0);
    db::Recordset change = m_lab->query(QStringLiteral(
        "SELECT RowNumber, OldValue, NewValue, EmployeeCode, WasVerified, Reason FROM tbLabResultChange "
        "WHERE RequestNum = '24003' ORDER BY ChangeID"));
    QCOMPARE(change.recordCount(), 1); // only the row that changed
    QCOMPARE(change.field(0).toInteger(), 1);
    QCOMPARE(change.field(1).toText(), QStringLiteral("0.35"));
    QCOMPARE(change.field(2).toText(), QStringLiteral("1.35"));
    QCOMPARE(change.field(3).toText(), QStringLiteral("MT001"));
    // The state before the change: 1 although the verification itself was cleared.
    QCOMPARE(change.field(4).toInteger(), 1);
    QCOMPARE(change.field(5).toText(), Reason);

    QVERIFY(!amended.isEmpty());
    QCOMPARE(amended.first(), QStringLiteral("Request 24003: 1 change; amended (a change cleared its verification)."));
    const QString changeLine = QStringLiteral("  row 1 HBsAg (Hepatitis B Surface Antigen), by MT001 (JOANA SILVA, "
                                              "RMT), reason: %1; the request was verified: verification cleared")
                                   .arg(Reason);
    // Only the end of the line is compared, so whatever stands before it is left open.
    QVERIFY2(std::any_of(amended.begin(), amended.end(), [&](const QString &l) { return l.endsWith(changeLine); }),
             qPrintable(amended.join(QLatin1Char('\n'))));
    QVERIFY(amended.contains(QStringLiteral("    value 0.35 -> 1.35; result NON-REACTIVE -> REACTIVE")));

    QVERIFY(refusedStaysOpen);
    QVERIFY(!m_messages.isEmpty());
    // The refusal is the first message of the whole test, so neither the amendment nor its
    // question raised one before it.
    QVERIFY2(m_messages.first().text.contains(QStringLiteral("saved by MT001 (JOANA SILVA, RMT), so they may not be "
                                                             "verified by MT001 (JOANA SILVA, RMT)")),
             qPrintable(m_messages.first().text));
    QVERIFY2(!m_window->isVisible(), "the verified run closes the window");
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbLabResultVerification WHERE RequestNum = '24003' AND "
                                  "EmployeeCode = 'SUP01'")),
             1);

    const QString pdf = tessaly::testing::pdfText(QDir(m_lab->faxFolder()).filePath(QStringLiteral("24003.pdf")));
    QVERIFY2(pdf.contains(QStringLiteral("AMENDED")), qPrintable(pdf));
    QVERIFY2(pdf.contains(QRegularExpression(QStringLiteral("1\\.35 \\(was 0\\.35\\)"))), qPrintable(pdf));
    QVERIFY2(!pdf.contains(QStringLiteral("125.60 (was")), "an unchanged row shows no prior value");
    QVERIFY(pdf.contains(QStringLiteral("Result verified by")));

    // Read a second time, as the earlier copy was taken before either click on verify. The refused
    // attempt is kept in the history as well as the one that succeeded.
    const QStringList reverified = history();
    QVERIFY2(std::any_of(reverified.begin(), reverified.end(),
                         [](const QString &l) {
                             return l.endsWith(QStringLiteral("  verification by MT001 (JOANA SILVA, RMT) refused by "
                                                              "the four-eyes rule: MT001 (JOANA SILVA, RMT) saved the "
                                                              "results"));
                         }),
             qPrintable(reverified.join(QLatin1Char('\n'))));
    QVERIFY2(std::any_of(reverified.begin(), reverified.end(),
                         [](const QString &l) {
                             return l.endsWith(QStringLiteral("  re-verified after the amendment by SUP01 (GRACE "
                                                              "ADEYEMI, RMT), supervisor SUP01"));
                         }),
             qPrintable(reverified.join(QLatin1Char('\n'))));
}

void frmDownloadedAmendmentTest::cancellingTheReasonWritesNothingAndAReasonLaterSaves()
{
    component::SessionState::current().EditMode = true;
    openVerifiedRequest();
    // Taken before anything is typed, and compared after each cancelled save.
    const QStringList before = laboratoryState();
    typeValue(2, QStringLiteral("8.00"));

    ModalDriver reason;
    bool enterOverBlanksKeptItOpen = false;
    reason.whenShown(QStringLiteral("frmAmendmentReason"), [&](QWidget *dialog) {
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtReason"));
        QTest::keyClicks(box, QStringLiteral("  "));
        // Return must not get round the disabled OK: over blanks the dialog stays open, and only
        // Escape then ends it.
        QTest::keyClick(box, Qt::Key_Return);
        enterOverBlanksKeptItOpen = dialog->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(reason.acted());
    QVERIFY(enterOverBlanksKeptItOpen);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.isEmpty() ? QString() : m_messages.first().text));
    QCOMPARE(laboratoryState(), before);
    QVERIFY(m_window->isVisible());
    // The typed value survives the cancelled save, which is why the two later saves do not type it
    // again.
    QCOMPARE(child<FlexGrid>("msfgRequest")->textMatrix(2, 3), QStringLiteral("8.00"));
    QVERIFY2(child<QToolButton>("cmdSave")->isEnabled(), "the user may give a reason and save again");

    // Cancel, the button this time.
    ModalDriver again;
    again.whenShown(QStringLiteral("frmAmendmentReason"), [](QWidget *dialog) {
        // A full reason is typed before cancelling, to show that it is the button that decides and
        // not an empty box.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("txtReason")), Reason);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(again.acted());
    QCOMPARE(laboratoryState(), before);
    QVERIFY(m_messages.isEmpty());

    // With a reason, "&Save" amends and leaves the buttons disabled, as every save does.
    ModalDriver given;
    given.whenShown(QStringLiteral("frmAmendmentReason"), [](QWidget *dialog) {
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("txtReason"));
        QTest::keyClicks(box, Reason);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(given.acted());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.isEmpty() ? QString() : m_messages.first().text));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbLabResultVerification WHERE RequestNum = '24003'")), 0);
    // Reason is bound to the placeholder because of its apostrophe, and count() takes no
    // parameters, so the query is made directly.
    QCOMPARE(m_lab->query(QStringLiteral("SELECT count(*) FROM tbLabResultChange WHERE RequestNum = '24003' AND "
                                         "RowNumber = 2 AND NewValue = '8.00' AND EmployeeCode = 'MT001' AND Reason = ?"),
                          {Reason})
                 .field(0)
                 .toInteger(),
             1);
    QVERIFY(!child<QToolButton>("cmdSave")->isEnabled());
    m_window->done(QDialog::Rejected);
}

// Half of a character pair, committed by an input method, is refused as in
// every other box: the message names the reason, nothing is stored.
void frmDownloadedAmendmentTest::aBrokenCharacterInTheReasonIsRefusedNamingIt()
{
    component::SessionState::current().EditMode = true;
    openVerifiedRequest();
    const QStringList before = laboratoryState();
    typeValue(1, QStringLiteral("1.35"));
    ModalDriver reason;
    reason.whenShown(QStringLiteral("frmAmendmentReason"), [](QWidget *dialog) {
        QInputMethodEvent commit;
        // "why " is four characters long, so the lone half is the fifth, and the message must name
        // character 5 and U+D800.
        commit.setCommitString(QString::fromUtf16(u"why \xD800"));
        QApplication::sendEvent(dialog->findChild<QLineEdit *>(QStringLiteral("txtReason")), &commit);
        // The text is not blank, so OK can be pressed; it is the save that refuses the reason
        // afterwards, with its usual "Data was not saved!" message.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(reason.acted());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().text.startsWith(QStringLiteral("Data was not saved! Error: [The reason of the amendment "
                                                               "cannot be stored as typed: character 5 is a broken one "
                                                               "(U+D800")),
             qPrintable(m_messages.first().text));
    QCOMPARE(laboratoryState(), before);
    m_window->done(QDialog::Rejected);
}

void frmDownloadedAmendmentTest::entryAndVerifyModeKeepVerifiedResultsLocked_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addRow("entry") << Mode::Entry;
    QTest::addRow("verify") << Mode::Verify;
    // With both flags set the results must stay locked, so verify mode outweighs edit mode.
    QTest::addRow("edit and verify") << Mode::EditAndVerify;
}

void frmDownloadedAmendmentTest::entryAndVerifyModeKeepVerifiedResultsLocked()
{
    QFETCH(Mode, mode);
    auto &session = component::SessionState::current();
    // Both flags are assigned for every row, so that none depends on what an earlier test left in
    // the session: entry gives false and false, verify false and true, edit and verify true and
    // true.
    session.EditMode = mode == Mode::EditAndVerify;
    session.VerifyMode = mode != Mode::Entry;
    openVerifiedRequest();
    const QStringList before = laboratoryState();
    QVERIFY(!child<QToolButton>("cmdSave")->isEnabled());
    // The grid still takes typing while the save is locked. This leaves a changed value on the
    // screen, which "View Result" must not store.
    typeValue(1, QStringLiteral("1.35"));

    // "View Result" shows the verified report as it stands: no question, nothing written.
    ModalDriver reason;
    // This driver is expected never to act. Should the question appear after all, Escape closes
    // it, and the test fails on acted() instead of waiting in the dialog.
    reason.whenShown(QStringLiteral("frmAmendmentReason"), ModalDriver::pressKey(Qt::Key_Escape));
    ModalDriver viewer;
    viewer.whenShown(QStringLiteral("frmReportViewer"), ModalDriver::pressKey(Qt::Key_Escape));
    QTest::mouseClick(child<QToolButton>("cmdPrint"), Qt::LeftButton);
    QVERIFY(viewer.acted());
    QVERIFY(!reason.acted());
    // Called directly, past the disabled button: the save itself must refuse too, returning false
    // with one message. As that is the only message, showing the report raised none.
    QVERIFY(!m_window->Save_Entries());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().text.contains(QStringLiteral("are verified")), qPrintable(m_messages.first().text));
    QCOMPARE(laboratoryState(), before);
    m_window->done(QDialog::Rejected);
}

// Supplies a main() with the application object that widgets need. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(frmDownloadedAmendmentTest)
#include "frmDownloadedAmendmentTest.moc"
