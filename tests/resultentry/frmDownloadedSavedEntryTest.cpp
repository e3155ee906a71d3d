// A saved request viewed again and results not yet saved, on the real window
// and a demo laboratory per test: the window opens a saved request with its
// own saved entry, a save writes only the rows the user changed, and Esc,
// Exit, the close box and the sample search ask before results on screen
// are lost.
#include "DemoWindow.h"
#include "FixedClock.h"
#include "ModalDriver.h"

#include "component/SessionState.h"
#include "database/Recordset.h"
#include "resultentry/EntryDates.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
using tessaly::testing::clickCell;
using tessaly::testing::control;
using tessaly::testing::DemoRequest;
using tessaly::testing::ModalDriver;
using widgets::FlexGrid;
namespace MessageAnswer = widgets::MessageAnswer;
using widgets::MessageRequest;

namespace {

// Must match the window's wording to the letter, since three tests compare it in full. The number
// in it is that of the request opened with ExamList.
const QString Question24001 = QStringLiteral("Request 24001 has results that are not saved. Close and lose them?");

// Session state in which the saved request is opened. EditAfterAnotherSave is edit mode plus
// remembered values of a different request, which must not show up in the window.
enum class Mode { Entry, Edit, Verify, EditAfterAnotherSave };
// Esc and ExitKey are sent as key events to the accession field, ExitButton is a mouse click, and
// CloseBox calls close() on the window.
enum class CloseBy { Esc, ExitKey, ExitButton, CloseBox };
// Kinds of unsaved work, one per place it can come from: the value editor, the button that takes
// over downloaded results, and the remarks box.
enum class Work { TypedValue, TakeOver, TypedRemarks };

} // namespace

// QFETCH and addColumn carry these enums through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, after the enums and before the first use in a
// test.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(CloseBy)
Q_DECLARE_METATYPE(Work)

class frmDownloadedSavedEntryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function, and for a data-driven one before each data row,
    // so rows do not see one another's database changes.
    void init();
    // Runs after a failed test as well, since a failing QVERIFY or QCOMPARE just returns from the
    // test function.
    void cleanup();

    void viewingASavedRequestAgainChangesNothing_data();
    void viewingASavedRequestAgainChangesNothing();
    void resaveWritesOnlyTheChangedRow();
    void changedRemarksReachEveryRow();
    void closingAsksBeforeResultsAreLost_data();
    void closingAsksBeforeResultsAreLost();
    void noIsTheDefaultOfTheQuestion();
    void nothingUnsavedClosesWithoutAQuestion_data();
    void nothingUnsavedClosesWithoutAQuestion();
    void sampleSearchAsksOverTypedValues();

private:
    // Session modes and remembered values have to be set before this call, because the tests
    // expect the window to show them as soon as it is open.
    void open(const DemoRequest &request);
    template<class W>
    W *child(const char *name) const
    {
        return control<W>(*m_window, name);
    }
    // An empty text erases the cell and types nothing in its place.
    void typeValue(int row, const QString &text);
    void closeBy(CloseBy how);
    // Every column of the request's saved rows, its logbook entry, its
    // change trail and the mark of sample 102, as texts.
    QStringList laboratoryRows(const QString &requestNum) const;
    // Cells stay separate here, unlike in laboratoryRows(), so tests can address them by position:
    // row number, old value, new value, old remarks, new remarks, employee.
    QList<QStringList> trail(const QString &requestNum) const;
    int questionsAsked() const;

    // This and the four pointers below it are filled and emptied by hand in init() and cleanup(),
    // because the order in which they go away matters.
    std::unique_ptr<tessaly::testing::FixedClock> m_clock;
    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<ModalDriver> m_driver;
    std::unique_ptr<frmDownloaded> m_window;
    // Filled by the answerer that init() installs. Once a test resets m_answerer, nothing is added
    // here any more.
    QList<MessageRequest> m_messages;
    int m_answer = 0; // of Yes/No questions; their default when 0
};

// ------------------------------------------------------------------ fixture

void frmDownloadedSavedEntryTest::init()
{
    m_messages.clear();
    m_answer = 0;
    // The condition groups as (YesNo and m_answer set) ? m_answer : default. With m_answer 0, a
    // Yes/No question therefore gets its own default, and a message with other buttons gets its
    // default whatever m_answer holds.
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.buttons == widgets::MessageButtons::YesNo && m_answer ? m_answer : request.defaultAnswer();
    });
    // The clock is put in place before the laboratory is built and is removed after it in
    // cleanup(), so it covers the laboratory's whole life.
    m_clock = std::make_unique<tessaly::testing::FixedClock>(QDateTime::currentDateTime());
    m_driver = std::make_unique<ModalDriver>();
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
}

// The window is destroyed while the answerer and the laboratory still exist, so a message or a
// query during its destruction still finds them. The check for windows left open comes last, when
// the fixture's own window is gone.
void frmDownloadedSavedEntryTest::cleanup()
{
    m_driver.reset();
    m_window.reset();
    m_answerer.reset();
    m_lab.reset();
    m_clock.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

void frmDownloadedSavedEntryTest::open(const DemoRequest &request)
{
    // The request has to be in place first, as the window is opened for whichever request is set
    // at that moment.
    tessaly::testing::setDemoRequest(request);
    m_window = tessaly::testing::openDemoWindow();
}

// Clicking column 3 puts the editor txtResult over the value cell. The old text is then removed
// with one Backspace per character: "0.08" takes four. The length is read once, before the loop,
// so the loop ends even if a key changes the text in some other way. Real key events are used so
// that the edit takes the same road as a user's.
void frmDownloadedSavedEntryTest::typeValue(int row, const QString &text)
{
    clickCell(child<FlexGrid>("msfgRequest"), row, 3);
    auto *editor = child<QLineEdit>("txtResult");
    QTest::keyClick(editor, Qt::Key_End);
    for (qsizetype n = editor->text().size(); n > 0; --n)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// The keys go to the accession field, which gets the focus first, so they reach the window from a
// child control as they do in use. The closing processEvents() lets queued events run before the
// caller looks at the window.
void frmDownloadedSavedEntryTest::closeBy(CloseBy how)
{
    auto *acc = child<QLineEdit>("txtAccNum");
    switch (how) {
    case CloseBy::Esc:
        acc->setFocus();
        QTest::keyClick(acc, Qt::Key_Escape);
        break;
    case CloseBy::ExitKey:
        acc->setFocus();
        QTest::keyClick(acc, Qt::Key_X, Qt::AltModifier);
        break;
    case CloseBy::ExitButton:
        QTest::mouseClick(child<QToolButton>("cmdClose"), Qt::LeftButton);
        break;
    case CloseBy::CloseBox:
        // QWidget::close() sends a close event, just as the window system does for the close box,
        // so the window can still refuse it.
        m_window->close();
        break;
    }
    QCoreApplication::processEvents();
}

QStringList frmDownloadedSavedEntryTest::laboratoryRows(const QString &requestNum) const
{
    QStringList rows;
    // Each record becomes one line with its cells joined by "|". A query that finds nothing adds
    // no line, which would move the lines after it up.
    auto add = [&](const QString &sql) {
        db::Recordset set = m_lab->query(sql, {requestNum});
        for (set.moveFirst(); !set.eof(); set.moveNext()) {
            QStringList cells;
            for (int c = 0; c < set.columnCount(); ++c)
                cells << set.field(c).toText();
            rows << cells.join(QLatin1Char('|'));
        }
    };
    // Tests split these lines and use fixed positions: 3 is the value, 6 the remarks, 7 the
    // accession number, 8 the submitted date. A column added in the middle shifts them.
    add(QStringLiteral("SELECT RowNumber, ItemID, ExamName, PatientValue, CutOffValue, result, Remarks, AccessionNum, "
                       "DateSubmitted, LRALogged, DateSaved FROM tbLabResultCutOff WHERE RequestNum = ? "
                       "ORDER BY RowNumber"));
    add(QStringLiteral("SELECT EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged FROM tbLabLogbook "
                       "WHERE RequestNum = ?"));
    // Samples are found through the request's RefNum and not through their own RequestNum, so a
    // sample shows up here before a save has marked it with the request.
    add(QStringLiteral("SELECT SampleNum, RequestNum, EmployeeCode, Status, DateUsed FROM tbLabInstrumentDLHemaResult "
                       "WHERE refnum = (SELECT RefNum FROM tbLabRequest WHERE RequestNum = ?) ORDER BY SampleNum"));
    return rows;
}

QList<QStringList> frmDownloadedSavedEntryTest::trail(const QString &requestNum) const
{
    QList<QStringList> rows;
    // Ordered by ChangeID so that first() has a fixed meaning when a request has several changes.
    db::Recordset set = m_lab->query(
        QStringLiteral("SELECT RowNumber, OldValue, NewValue, OldRemarks, NewRemarks, EmployeeCode FROM tbLabResultChange "
                       "WHERE RequestNum = ? ORDER BY ChangeID"),
        {requestNum});
    for (set.moveFirst(); !set.eof(); set.moveNext()) {
        QStringList cells;
        for (int c = 0; c < set.columnCount(); ++c)
            cells << set.field(c).toText();
        rows << cells;
    }
    return rows;
}

int frmDownloadedSavedEntryTest::questionsAsked() const
{
    // Counts by a fragment of the text, so it finds the question for any request number. The
    // message of a failed save, "Data was not saved!", holds the same fragment and would be
    // counted too.
    return int(std::count_if(m_messages.begin(), m_messages.end(),
                             [](const MessageRequest &m) { return m.text.contains(QStringLiteral("not saved")); }));
}

// ------------------------------------------------------ a saved request again

void frmDownloadedSavedEntryTest::viewingASavedRequestAgainChangesNothing_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addRow("entry") << Mode::Entry;
    QTest::addRow("edit") << Mode::Edit;
    QTest::addRow("verify") << Mode::Verify;
    QTest::addRow("edit after another request's save") << Mode::EditAfterAnotherSave;
}

// Takes the saved request through opening, View Result and Esc, and compares the database before
// and after. The comparison includes DateSaved and the change trail, so writing the same values
// back with a new trail entry would fail as well.
void frmDownloadedSavedEntryTest::viewingASavedRequestAgainChangesNothing()
{
    QFETCH(Mode, mode);
    auto &session = component::SessionState::current();
    // Both flags stay false for Mode::Entry, so that row runs as plain entry.
    session.EditMode = mode == Mode::Edit || mode == Mode::EditAfterAnotherSave;
    session.VerifyMode = mode == Mode::Verify;
    if (mode == Mode::EditAfterAnotherSave) {
        const QDateTime earlier(QDate(2026, 12, 30), QTime(16, 40));
        // Remembered values that differ from those saved for 24002: accession 101 against 102, and
        // 16:40 against 08:05 and 08:10. If the window preferred them to the request's own entry,
        // the checks after open() would fail.
        session.LastRemarks = QStringLiteral("Remarks of request 24001");
        session.LastAccessionNum = QStringLiteral("101");
        session.LastSubmitted = session.LastLRALogged = session.LastReported = resultentry::EntryDates::toOleDate(earlier);
    }
    // Both snapshots are taken before the window opens, so a write caused by opening alone is
    // caught too.
    const QStringList before = laboratoryRows(QStringLiteral("24002"));
    const QList<QStringList> trailBefore = trail(QStringLiteral("24002"));
    // The day of the demo's rows, as the laboratory holds it.
    const QDate savedDay = m_lab->query(QStringLiteral("SELECT DateSubmitted FROM tbLabLogbook WHERE RequestNum = '24002'"))
                               .field(0)
                               .toDateTime()
                               .date();

    open(testing::CutOff);
    // 24002 was saved this morning: accession 102, submitted 08:05, logged
    // 08:10, remarks "Specimen slightly hemolysed".
    QCOMPARE(child<QLineEdit>("txtAccNum")->text(), QStringLiteral("102"));
    QCOMPARE(child<QTextEdit>("txtRemarks")->toPlainText(), QStringLiteral("Specimen slightly hemolysed"));
    QCOMPARE(child<QDateEdit>("dtSubmitted")->date(), savedDay);
    QCOMPARE(child<QTimeEdit>("dtSubmittedTime")->time(), QTime(8, 5));
    QCOMPARE(child<QDateEdit>("dtLRADate")->date(), savedDay);
    QCOMPARE(child<QTimeEdit>("dtLRATime")->time(), QTime(8, 10));

    auto *print = child<QToolButton>("cmdPrint");
    QVERIFY(print->isEnabled());
    // The viewer has to be awaited before the click: it runs its own modal loop, so mouseClick()
    // does not return until something closes it.
    m_driver->whenShown(QStringLiteral("frmReportViewer"), ModalDriver::pressKey(Qt::Key_Escape));
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY(m_driver->acted());
    // The conditional keeps first() from being called on an empty list, since the description can
    // be built even when the check holds.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.isEmpty() ? QString() : m_messages.first().text));
    QVERIFY(m_window->isVisible()); // closed unverified

    QCOMPARE(laboratoryRows(QStringLiteral("24002")), before);
    QCOMPARE(trail(QStringLiteral("24002")), trailBefore);

    // Nothing is unsaved: Esc closes at once.
    closeBy(CloseBy::Esc);
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_messages.isEmpty());
}

// Changes the value of row 2 from 0.08 to 1.20 through the editor and follows it into the result
// row, the sample mark and the trail, while row 1 and the logbook entry have to stay exactly as
// they were.
void frmDownloadedSavedEntryTest::resaveWritesOnlyTheChangedRow()
{
    open(testing::CutOff);
    const QStringList before = laboratoryRows(QStringLiteral("24002"));
    typeValue(2, QStringLiteral("1.20"));
    auto *print = child<QToolButton>("cmdPrint");
    m_driver->whenShown(QStringLiteral("frmReportViewer"), ModalDriver::pressKey(Qt::Key_Escape));
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY(m_driver->acted());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.isEmpty() ? QString() : m_messages.first().text));

    const QStringList after = laboratoryRows(QStringLiteral("24002"));
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.at(0), before.at(0)); // row 1 (HBsAg) as it was, with its date saved
    // Splitting works because the compared cells hold no "|" themselves.
    const QStringList row2 = after.at(1).split(QLatin1Char('|'));
    QCOMPARE(row2.at(3), QStringLiteral("1.20"));
    QCOMPARE(row2.at(6), QStringLiteral("Specimen slightly hemolysed"));
    QCOMPARE(row2.at(7), QStringLiteral("102"));
    QCOMPARE(row2.at(8), before.at(1).split(QLatin1Char('|')).at(8)); // submitted as saved
    QCOMPARE(after.at(2), before.at(2));                              // the logbook entry
    // The save that changed a row marks sample 102 as the request's.
    QVERIFY2(after.at(3).startsWith(QStringLiteral("102|24002|MT001|2|")), qPrintable(after.at(3)));

    // The trail holds the one change, by the employee who saved it.
    const QList<QStringList> changes = trail(QStringLiteral("24002"));
    // One entry for two rows: the row left alone must not appear with equal old and new values.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0), QStringLiteral("2"));
    QCOMPARE(changes.first().at(1), QStringLiteral("0.08"));
    QCOMPARE(changes.first().at(2), QStringLiteral("1.20"));
    QCOMPARE(changes.first().at(5), QStringLiteral("MT001"));

    // Nothing is unsaved now, and a second View Result writes nothing more.
    const QStringList saved = laboratoryRows(QStringLiteral("24002"));
    // A new driver is needed because acted() of the first one is already true and would prove
    // nothing about the second viewer.
    m_driver = std::make_unique<ModalDriver>();
    m_driver->whenShown(QStringLiteral("frmReportViewer"), ModalDriver::pressKey(Qt::Key_Escape));
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY(m_driver->acted());
    QCOMPARE(laboratoryRows(QStringLiteral("24002")), saved);
    QCOMPARE(trail(QStringLiteral("24002")).size(), 1);
    closeBy(CloseBy::ExitButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(questionsAsked(), 0);
}

// Remarks are entered once in the window but stored with each result row, so one edit changes both
// rows of 24002 and leaves two trail entries, while the values stay as they were.
void frmDownloadedSavedEntryTest::changedRemarksReachEveryRow()
{
    open(testing::CutOff);
    const QStringList before = laboratoryRows(QStringLiteral("24002"));
    child<QTextEdit>("txtRemarks")->setPlainText(QStringLiteral("Repeat sample requested"));
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(m_messages.isEmpty());

    const QStringList after = laboratoryRows(QStringLiteral("24002"));
    for (int r = 0; r < 2; ++r) {
        const QStringList cells = after.at(r).split(QLatin1Char('|'));
        QCOMPARE(cells.at(6), QStringLiteral("Repeat sample requested"));
        QCOMPARE(cells.at(3), before.at(r).split(QLatin1Char('|')).at(3)); // the value as saved
    }
    const QList<QStringList> changes = trail(QStringLiteral("24002"));
    QCOMPARE(changes.size(), 2);
    for (const QStringList &change : changes) {
        QCOMPARE(change.at(3), QStringLiteral("Specimen slightly hemolysed"));
        QCOMPARE(change.at(4), QStringLiteral("Repeat sample requested"));
    }
}

// ------------------------------------------------------ nothing lost unasked

void frmDownloadedSavedEntryTest::closingAsksBeforeResultsAreLost_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<CloseBy>("how");
    const std::pair<const char *, Work> works[] = {
        {"typed value", Work::TypedValue}, {"take-over", Work::TakeOver}, {"typed remarks", Work::TypedRemarks}};
    const std::pair<const char *, CloseBy> closes[] = {{"Esc", CloseBy::Esc},
                                                       {"Alt+X", CloseBy::ExitKey},
                                                       {"E&xit", CloseBy::ExitButton},
                                                       {"close box", CloseBy::CloseBox}};
    // Crosses three kinds of work with four ways to close, which gives 12 rows with names such as
    // "take-over, Alt+X".
    for (const auto &[workName, work] : works)
        for (const auto &[closeName, how] : closes)
            QTest::addRow("%s, %s", workName, closeName) << work << how;
}

// Closes twice in the same way. After No, the window and what it shows must be untouched; after
// Yes, it closes as rejected and the logbook has no entry for 24001.
void frmDownloadedSavedEntryTest::closingAsksBeforeResultsAreLost()
{
    QFETCH(Work, work);
    QFETCH(CloseBy, how);
    open(testing::ExamList);
    auto *grid = child<FlexGrid>("msfgRequest");
    switch (work) {
    case Work::TypedValue:
        typeValue(2, QStringLiteral("1.35"));
        break;
    case Work::TakeOver:
        QTest::mouseClick(child<QPushButton>("cmdResetResult"), Qt::LeftButton);
        QVERIFY(!grid->textMatrix(1, 3).isEmpty()); // HBsAg of sample 101
        break;
    case Work::TypedRemarks:
        // A QTextEdit gets its mouse events on the viewport, so the click goes there and not to
        // the widget itself.
        QTest::mouseClick(child<QTextEdit>("txtRemarks")->viewport(), Qt::LeftButton);
        QTest::keyClicks(child<QTextEdit>("txtRemarks")->viewport(), QStringLiteral("Lipaemic"));
        break;
    }
    // Copies name, value and result of the data rows before the question. Row 0 is the header, so
    // grid row r is found at index r - 1 later.
    const QList<QStringList> shown = [&] {
        QList<QStringList> rows;
        for (int r = 1; r < grid->rows(); ++r)
            rows << QStringList{grid->textMatrix(r, 2), grid->textMatrix(r, 3), grid->textMatrix(r, 4)};
        return rows;
    }();
    const QString remarks = child<QTextEdit>("txtRemarks")->toPlainText();

    m_answer = MessageAnswer::No;
    closeBy(how);
    // Exactly one message: a close that asked twice, for example from both the key and the close
    // event, would fail here.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, Question24001);
    QCOMPARE(m_messages.first().buttons, widgets::MessageButtons::YesNo);
    QCOMPARE(m_messages.first().defaultAnswer(), int(MessageAnswer::No));
    QVERIFY(m_window->isVisible());
    for (int r = 1; r < grid->rows(); ++r)
        QCOMPARE((QStringList{grid->textMatrix(r, 2), grid->textMatrix(r, 3), grid->textMatrix(r, 4)}), shown.at(r - 1));
    QCOMPARE(child<QTextEdit>("txtRemarks")->toPlainText(), remarks);

    m_answer = MessageAnswer::Yes;
    closeBy(how);
    QCOMPARE(m_messages.size(), 2);
    QVERIFY(!m_window->isVisible());
    // The window object still belongs to m_window after it is closed, so its result can be read.
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    QCOMPARE(m_lab->query(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")).field(0).toInteger(),
             0);
}

// Uses a real QMessageBox, because the recorded request only tells which default was asked for and
// not what Return does in the box.
void frmDownloadedSavedEntryTest::noIsTheDefaultOfTheQuestion()
{
    m_answerer.reset(); // the real message box
    open(testing::ExamList);
    typeValue(1, QStringLiteral("0.52"));
    QString shownText;
    // Capturing shownText by reference is fine as the box opens and closes within closeBy(), while
    // the variable still exists.
    m_driver->whenShown<QMessageBox>([&](QMessageBox *box) {
        shownText = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    closeBy(CloseBy::Esc);
    QVERIFY(m_driver->acted());
    QCOMPARE(shownText, Question24001);
    QVERIFY(m_window->isVisible());
    QCOMPARE(child<FlexGrid>("msfgRequest")->textMatrix(1, 3), QStringLiteral("0.52"));

    // The second box needs its own driver, so that acted() below speaks for the click on Yes.
    m_driver = std::make_unique<ModalDriver>();
    m_driver->whenShown<QMessageBox>(
        [](QMessageBox *box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    closeBy(CloseBy::Esc);
    QVERIFY(m_driver->acted());
    QVERIFY(!m_window->isVisible());
}

void frmDownloadedSavedEntryTest::nothingUnsavedClosesWithoutAQuestion_data()
{
    // The plain string literals below are accepted for a QString column, as Qt Test converts them.
    QTest::addColumn<QString>("road");
    QTest::addRow("as opened") << "opened";
    QTest::addRow("take-over undone") << "undone";
    QTest::addRow("after a save") << "saved";
    QTest::addRow("value typed and erased") << "erased";
}

// The road "opened" has no branch of its own: the window is closed just as it came up. The other
// three make a change first and then undo, save or erase it.
void frmDownloadedSavedEntryTest::nothingUnsavedClosesWithoutAQuestion()
{
    QFETCH(QString, road);
    open(testing::ExamList);
    auto *reset = child<QPushButton>("cmdResetResult");
    if (road == QLatin1String("undone")) {
        // The button is a toggle and its caption tells the state: "<< &Reset Result" while
        // downloaded results are taken over, "Use &Result >>" when they are not.
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(reset->text(), QStringLiteral("<< &Reset Result"));
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(reset->text(), QStringLiteral("Use &Result >>"));
    } else if (road == QLatin1String("saved")) {
        QTest::mouseClick(reset, Qt::LeftButton);
        child<QLineEdit>("txtAccNum")->setText(QStringLiteral("101"));
        QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_lab->query(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001'"))
                     .field(0)
                     .toInteger(),
                 3);
    } else if (road == QLatin1String("erased")) {
        // Types three characters and then removes them again, so the cell ends empty as it was at
        // opening. Having typed at some time must not count as unsaved work.
        typeValue(2, QStringLiteral("1.5"));
        typeValue(2, QString());
    }
    closeBy(CloseBy::Esc);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(questionsAsked(), 0);
}

void frmDownloadedSavedEntryTest::sampleSearchAsksOverTypedValues()
{
    open(testing::ExamList);
    typeValue(2, QStringLiteral("1.35"));
    child<QLineEdit>("txtSampleNum")->clear(); // no number: the lookup opens the sample search
    // Armed once for both clicks. After No it has not acted and is still waiting, so the same
    // driver closes the search that opens after Yes.
    m_driver->whenShown(QStringLiteral("frmSampleSearch"), ModalDriver::pressKey(Qt::Key_Escape));

    m_answer = MessageAnswer::No;
    QTest::mouseClick(child<QPushButton>("cmdSearchSampleNum"), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, Question24001);
    QVERIFY(!m_driver->acted()); // the search never opened
    QCOMPARE(child<FlexGrid>("msfgRequest")->textMatrix(2, 3), QStringLiteral("1.35"));

    m_answer = MessageAnswer::Yes;
    QTest::mouseClick(child<QPushButton>("cmdSearchSampleNum"), Qt::LeftButton);
    QVERIFY(m_driver->acted());
    QCOMPARE(m_driver->seen(), QStringLiteral("frmSampleSearch"));
    // Index 1 is the question of the second click; the first click's question is still at index 0.
    QCOMPARE(m_messages.at(1).text, Question24001);

    // Enter on a number in the box looks that sample up without the search
    // and keeps the values typed: nothing is asked.
    m_driver = std::make_unique<ModalDriver>();
    // Emptied so that questionsAsked() counts from here and leaves out the two questions above.
    m_messages.clear();
    auto *sampleBox = child<QLineEdit>("txtSampleNum");
    sampleBox->setText(QStringLiteral("101"));
    sampleBox->setFocus();
    QTest::keyClick(sampleBox, Qt::Key_Return);
    QCOMPARE(questionsAsked(), 0);
    QVERIFY(!m_driver->acted());
    // Nothing was retyped since the start, so the value has also outlived the Yes answer followed
    // by Esc in the search.
    QCOMPARE(child<FlexGrid>("msfgRequest")->textMatrix(2, 3), QStringLiteral("1.35"));
}

// Builds the QApplication the widgets need and runs the slots. The class with Q_OBJECT lives in
// this source file, which is why the moc output is included below.
QTEST_MAIN(frmDownloadedSavedEntryTest)
#include "frmDownloadedSavedEntryTest.moc"
