// The result-entry window as a technologist works it at the bench, on a demo
// laboratory per test (either engine): the status line says what each step
// did and how the request stands, the access keys act on the first press
// from any control, Tab reaches the results grid and the whole request is
// resulted by keys alone, the remarks box never covers the grid, the
// window grows, cut texts show whole, and the focus is always in sight.
#include "DemoWindow.h"
#include "FixedClock.h"
#include "LayoutCheck.h"
#include "ModalDriver.h"
#include "PdfText.h"

#include "component/PatientContext.h"
#include "component/SessionState.h"
#include "component/clsLISResultEntry.h"
#include "database/Recordset.h"
#include "reporting/Report.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/FocusRing.h"
#include "widgets/MessageBoxService.h"
#include "widgets/Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
using tessaly::testing::clickCell;
using tessaly::testing::control;
using tessaly::testing::DemoRequest;
using tessaly::testing::ModalDriver;
using widgets::FlexGrid;
using widgets::MessageRequest;

namespace {

// A window shown from a handler of another is not made active by the
// offscreen platform, as a window manager does; its access keys need it.
void activate(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
}

} // namespace

class frmDownloadedBenchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveSaysWhatItDid();
    void verifiedRequestOpensSayingSo();
    void amendedRequestOpensSayingSo();
    void faxMessageOncePerVerification();

    void accessKeysActOnTheFirstPress_data();
    void accessKeysActOnTheFirstPress();
    void missingAccessNumberIsAskedForOnce_data();
    void missingAccessNumberIsAskedForOnce();

    void tabReachesTheGridFromEitherSide();
    void keysInTheGrid();
    void lookupSaysWhatItFound();
    void oneRequestByKeysAlone();
    void searchOnlySampleByKeysAlone();
    void manualEntryByKeysAlone();

    void remarksNeverCoverTheGrid();
    void windowGrowsAndKeepsItsDesign_data();
    void windowGrowsAndKeepsItsDesign();
    void cutOffInViewAtDesignSize();
    void cutTextsShowWholeInATooltip();
    void aColumnIsWidenedByItsHeader();

    void focusIsAlwaysVisible_data();
    void focusIsAlwaysVisible();

private:
    // The window as the component opens it: the request's context and the
    // hospital header read from the laboratory.
    void open(const DemoRequest &request);
    template<class W>
    W *child(const char *name) const
    {
        return control<W>(*m_window, name);
    }
    int count(const QString &sql, const QList<db::Value> &values = {}) const
    {
        return int(m_lab->query(sql, values).field(0).toInteger());
    }
    QString statusLine() const { return child<QLabel>("lblStatus")->text(); }
    static int rowOf(const FlexGrid *grid, const char *itemId)
    {
        for (int r = 1; r < grid->rows(); ++r)
            if (grid->textMatrix(r, 1) == QLatin1String(itemId))
                return r;
        return -1;
    }
    static QString valueOf(const FlexGrid *grid, const char *itemId)
    {
        const int row = rowOf(grid, itemId);
        return row > 0 ? grid->textMatrix(row, 3) : QStringLiteral("(no row %1)").arg(QLatin1String(itemId));
    }
    // The report of the session's request as the viewer showed it, read
    // back from its PDF (a request marked for neither fax nor e-mail leaves
    // no file of its own).
    QString reportText() const;
    // The tool tip a pause of the mouse over a cell shows; empty for none.
    QString toolTipOver(FlexGrid *grid, int row, int col) const;

    std::unique_ptr<tessaly::testing::FixedClock> m_clock;
    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<frmDownloaded> m_window;
    QList<MessageRequest> m_messages;
};

void frmDownloadedBenchTest::init()
{
    m_messages.clear();
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.defaultAnswer();
    });
    // Today (the demo's rows are today's), at a quarter past nine.
    m_clock = std::make_unique<tessaly::testing::FixedClock>(QDateTime(QDate::currentDate(), QTime(9, 12, 30)));
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
}

void frmDownloadedBenchTest::cleanup()
{
    m_window.reset();
    QToolTip::hideText();
    m_answerer.reset();
    m_lab.reset();
    m_clock.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

void frmDownloadedBenchTest::open(const DemoRequest &request)
{
    auto &session = component::SessionState::current();
    session.RequestNum = QString::fromLatin1(request.requestNum);
    session.EmployeeCode = QStringLiteral("MT001");
    session.SupervisorId = QStringLiteral("SUP01");
    component::clsLISResultEntry::readHospitalHeader();
    component::Load_PatientContext(session.RequestNum);
    m_window = tessaly::testing::openDemoWindow();
}

QString frmDownloadedBenchTest::reportText() const
{
    const auto &report = component::SessionState::current().Report;
    if (!report)
        return QStringLiteral("(no report)");
    const QString path = m_lab->filePath(QStringLiteral("shown.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(report->renderPdf().pdf) < 0)
        return QStringLiteral("(not written)");
    file.close();
    return tessaly::testing::pdfText(path);
}

QString frmDownloadedBenchTest::toolTipOver(FlexGrid *grid, int row, int col) const
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(the last tool tip stays)");
    const QPoint centre = grid->cellRect(row, col).center();
    QWidget *cells = grid->childAt(centre);
    const QPoint local = cells->mapFrom(grid, centre);
    QHelpEvent help(QEvent::ToolTip, local, cells->mapToGlobal(local));
    QApplication::sendEvent(cells, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// ------------------------------------------------------------ status line

void frmDownloadedBenchTest::saveSaysWhatItDid()
{
    open(testing::ExamList);
    const QString title = m_window->windowTitle();
    QVERIFY2(statusLine().isEmpty(), qPrintable(statusLine()));
    auto *acc = child<QLineEdit>("txtAccNum");
    acc->setFocus();
    QTest::keyClicks(acc, QStringLiteral("ACC-1"));
    QTest::keyClick(acc, Qt::Key_S, Qt::AltModifier);
    // Said in the window, not in a box.
    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
    QCOMPARE(statusLine(), QStringLiteral("Saved 3 results of request 24001 at 09:12 by JOANA SILVA, RMT"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001'")), 3);
    // The title still names request and patient.
    QCOMPARE(m_window->windowTitle(), title);
    QVERIFY(title.contains(QStringLiteral("24001")) && title.contains(QStringLiteral("O'BRIEN, SEAN PATRICK")));
}

void frmDownloadedBenchTest::verifiedRequestOpensSayingSo()
{
    open({"24003", "R-24-1003", "P", "5", "PEÑA, MARÍA JOSÉ"});
    QVERIFY(component::SessionState::current().context.ResultVerified);
    // The demo's verification of 24003 is today's, at 09:30, by SUP01.
    const QDate day = m_lab->query(QStringLiteral("SELECT DateVerified FROM tbLabResultVerification "
                                                  "WHERE RequestNum = '24003'"))
                          .field(0)
                          .toDateTime()
                          .date();
    QCOMPARE(statusLine(), QStringLiteral("Verified by GRACE ADEYEMI, RMT on %1 09:30 — saving is locked")
                               .arg(day.toString(Qt::ISODate)));
    QVERIFY(!child<QToolButton>("cmdSave")->isEnabled());
    QVERIFY(m_window->windowTitle().contains(QStringLiteral("PEÑA, MARÍA JOSÉ")));
}

void frmDownloadedBenchTest::amendedRequestOpensSayingSo()
{
    // 24007 was verified, then corrected by another program.
    open({"24007", "R-24-1007", "5", "5", "MÜLLER, HANS"});
    QVERIFY(!component::SessionState::current().context.ResultVerified);
    QVERIFY2(statusLine().startsWith(QStringLiteral("Amended after verification on ")), qPrintable(statusLine()));
    QVERIFY2(statusLine().contains(QStringLiteral("by another program")), qPrintable(statusLine()));
    QVERIFY(child<QToolButton>("cmdSave")->isEnabled());

    // A request never verified says nothing of verification.
    m_window.reset();
    open(testing::CutOff);
    QVERIFY2(statusLine().isEmpty(), qPrintable(statusLine()));
}

void frmDownloadedBenchTest::faxMessageOncePerVerification()
{
    open(testing::ExamList); // marked for fax
    child<QLineEdit>("txtAccNum")->setText(QStringLiteral("ACC-24001"));
    ModalDriver viewer;
    viewer.whenShown(QStringLiteral("frmReportViewer"), [](QWidget *w) {
        auto *verify = w->findChild<QAbstractButton *>(QStringLiteral("cmdVerify"));
        QVERIFY(QTest::qWaitFor([verify] { return verify && verify->isEnabled(); }));
        activate(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        if (w->isVisible())
            w->close(); // not verified: the test fails below, without hanging
    });
    QTest::mouseClick(child<QPushButton>("cmdResetResult"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>("cmdPrint"), Qt::LeftButton);
    QVERIFY(viewer.acted());
    QVERIFY(!m_window->isVisible());
    const QString fax = QStringLiteral("Result is now ready for Fax.\r\nReport is already exported in drive ")
                        + m_lab->faxFolder();
    int told = 0;
    for (const MessageRequest &m : std::as_const(m_messages))
        told += m.text == fax ? 1 : 0;
    QCOMPARE(told, 1);
    QVERIFY(QFile::exists(QDir(m_lab->faxFolder()).filePath(QStringLiteral("24001.pdf"))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultVerification WHERE RequestNum = '24001'")), 1);
}

// ------------------------------------------------------------ access keys

void frmDownloadedBenchTest::accessKeysActOnTheFirstPress_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<char>("key");
    for (const char *from : {"txtAccNum", "txtResult", "msfgRequest", "dtSubmitted", "txtRemarks", "txtSampleNum"})
        for (const char key : {'S', 'V', 'R', 'X'})
            QTest::addRow("%s Alt+%c", from, key) << QString::fromLatin1(from) << key;
}

void frmDownloadedBenchTest::accessKeysActOnTheFirstPress()
{
    QFETCH(QString, from);
    QFETCH(char, key);
    open(testing::ExamList);
    auto *acc = child<QLineEdit>("txtAccNum");
    auto *grid = child<FlexGrid>("msfgRequest");
    QWidget *start = nullptr;
    if (from == QLatin1String("txtAccNum")) {
        // Typed, as the user does, so that the box's own check runs on leaving.
        acc->setFocus();
        QTest::keyClicks(acc, QStringLiteral("ACC-7"));
        start = acc;
    } else {
        acc->setText(QStringLiteral("ACC-7"));
        if (from == QLatin1String("txtResult")) {
            clickCell(grid, 1, 3);
            start = child<QLineEdit>("txtResult");
        } else {
            start = m_window->findChild<QWidget *>(from);
            start->setFocus(Qt::TabFocusReason);
        }
    }
    QVERIFY(QTest::qWaitFor([start] { return start->hasFocus() || start->isAncestorOf(QApplication::focusWidget()); }));

    ModalDriver viewer;
    if (key == 'V')
        viewer.whenShown(QStringLiteral("frmReportViewer"), ModalDriver::pressKey(Qt::Key_Escape));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);

    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
    switch (key) {
    case 'S':
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")), 1);
        QVERIFY(statusLine().startsWith(QStringLiteral("Saved 3 results")));
        break;
    case 'V':
        QVERIFY(viewer.acted());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")), 1);
        break;
    case 'R':
        // Taken over: the button offers the undo, the values are the analyser's.
        QCOMPARE(child<QPushButton>("cmdResetResult")->text(), QStringLiteral("<< &Reset Result"));
        QCOMPARE(valueOf(grid, "HBSAG"), QStringLiteral("0.47"));
        QCOMPARE(statusLine(), QStringLiteral("Took over sample 101: values in 3 of 3 rows"));
        break;
    case 'X':
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_window->result(), int(QDialog::Rejected));
        break;
    }
}

void frmDownloadedBenchTest::missingAccessNumberIsAskedForOnce_data()
{
    QTest::addColumn<char>("key");
    QTest::addRow("Alt+S") << 'S';
    QTest::addRow("Alt+V") << 'V';
    QTest::addRow("Alt+R") << 'R';
}

void frmDownloadedBenchTest::missingAccessNumberIsAskedForOnce()
{
    QFETCH(char, key);
    open(testing::ExamList);
    auto *acc = child<QLineEdit>("txtAccNum");
    acc->setFocus();
    QTest::keyClicks(acc, QStringLiteral("  "));
    QTest::keyClick(acc, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("You have to fill-in the ACCESSION NUMBER of request 24001 first."));
    QCOMPARE(QApplication::focusWidget(), acc);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")), 0);
    QCOMPARE(child<QPushButton>("cmdResetResult")->text(), QStringLiteral("Use &Result >>"));
    // With the number the same key acts at once.
    QTest::keyClicks(acc, QStringLiteral("A-1"));
    ModalDriver viewer;
    if (key == 'V')
        viewer.whenShown(QStringLiteral("frmReportViewer"), ModalDriver::pressKey(Qt::Key_Escape));
    QTest::keyClick(acc, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(m_messages.size(), 1);
    if (key == 'R')
        QCOMPARE(child<QPushButton>("cmdResetResult")->text(), QStringLiteral("<< &Reset Result"));
    else
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")), 1);
}

// ------------------------------------------------------------ keyboard

void frmDownloadedBenchTest::tabReachesTheGridFromEitherSide()
{
    open(testing::ExamList);
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *acc = child<QLineEdit>("txtAccNum");
    // From the sample number: the accession number, its dates, then the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), acc);
    QTest::keyClicks(acc, QStringLiteral("ACC-2"));
    QStringList reached;
    for (int i = 0; i < 6 && !grid->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << widgets::FocusRing::controlOf(QApplication::focusWidget())->objectName();
    }
    QCOMPARE(reached, (QStringList{"dtSubmitted", "dtSubmittedTime", "dtLRADate", "dtLRATime", "msfgRequest"}));
    // The grid has the focus, not the editor; its current cell is a value cell.
    QVERIFY(!child<QLineEdit>("txtResult")->isVisible());
    QCOMPARE(grid->col(), 3);
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QToolButton>("cmdSave"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(widgets::FocusRing::controlOf(QApplication::focusWidget())->objectName(), QStringLiteral("dtLRATime"));
}

void frmDownloadedBenchTest::keysInTheGrid()
{
    open(testing::ExamList);
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *editor = child<QLineEdit>("txtResult");
    grid->setTextMatrix(2, 3, QStringLiteral("0.30"));
    grid->setFocus(Qt::TabFocusReason);
    QCOMPARE(grid->row(), 1);
    // Arrows move the current cell; the editor stays shut.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->row(), 2);
    QVERIFY(!editor->isVisible());
    // Enter opens it on the row's value cell, with the cell's text.
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(editor->isVisible());
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), QStringLiteral("0.30"));
    QCOMPARE(editor->geometry().left(), grid->cellRectInParent().left());
    QTest::keyClicks(editor, QStringLiteral("1"));
    // Esc leaves the editor, not the window, and the cell keeps its text.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    QVERIFY(!editor->isVisible());
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->textMatrix(2, 3), QStringLiteral("0.301"));
    // Typing on the grid opens the editor with what is typed in place of the text.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, '7');
    QCOMPARE(grid->row(), 1);
    QCOMPARE(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, QStringLiteral(".5"));
    QCOMPARE(grid->textMatrix(1, 3), QStringLiteral("7.5"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(grid->textMatrix(1, 3), QStringLiteral("7.5"));
    // N typed on the grid is the editor's N.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_N, Qt::ShiftModifier);
    QCOMPARE(grid->textMatrix(3, 3), QStringLiteral("NULL"));
    // Esc on the grid itself is Exit, which asks first over the values typed
    // (No, the default, keeps the window).
    QTest::keyClick(editor, Qt::Key_Escape);
    m_messages.clear();
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text,
             QStringLiteral("Request 24001 has results that are not saved. Close and lose them?"));
    QVERIFY(m_window->isVisible());
    // Answerers nest: the one before goes first, so that the new one is in force.
    m_answerer.reset();
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>(
        [](const MessageRequest &) { return widgets::MessageAnswer::Yes; });
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
}

void frmDownloadedBenchTest::lookupSaysWhatItFound()
{
    open(testing::SearchOnly);
    auto *box = child<QLineEdit>("txtSampleNum");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("205"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(statusLine(), QStringLiteral("Sample 205 of DVOŘÁKOVÁ ŽOFIE: 1 downloaded result"));
    // A look-up that finds nothing, No to the manual entry: the line names no sample.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("NOBODY"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(m_messages.last().text, QStringLiteral("Sample not found.\r\nWould you like to manually enter the results."));
    QCOMPARE(statusLine(), QString());
}

void frmDownloadedBenchTest::oneRequestByKeysAlone()
{
    // The keys "At the bench" in docs/HOSTS.md counts for request 24001.
    open(testing::ExamList);
    int keys = 0;
    auto press = [&keys](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ++keys;
    };
    // Each key goes where the focus is at that moment, as a keyboard's does.
    auto type = [&keys](const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        keys += int(text.size());
    };
    auto *grid = child<FlexGrid>("msfgRequest");
    // Look-up: the worklist found sample 101 and its downloads are shown.
    QCOMPARE(child<QLineEdit>("txtSampleNum")->text(), QStringLiteral("101"));
    press(Qt::Key_Tab);
    type(QStringLiteral("ACC-24001"));
    const int accession = 9;
    // Take-over: the values come in and the grid has the focus.
    press(Qt::Key_R, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(valueOf(grid, "HBSAG"), QStringLiteral("0.47"));
    // Correction of HBsAg's value: down to its row, the value typed over.
    const int hbsag = rowOf(grid, "HBSAG");
    for (int r = grid->row(); r < hbsag; ++r)
        press(Qt::Key_Down);
    type(QStringLiteral("0.48"));
    QCOMPARE(valueOf(grid, "HBSAG"), QStringLiteral("0.48"));
    // View (which saves) and verify in the viewer.
    ModalDriver viewer;
    viewer.whenShown(QStringLiteral("frmReportViewer"), [&keys](QWidget *w) {
        auto *verify = w->findChild<QAbstractButton *>(QStringLiteral("cmdVerify"));
        QVERIFY(QTest::qWaitFor([verify] { return verify && verify->isEnabled(); }));
        activate(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        ++keys;
        if (w->isVisible())
            w->close(); // not verified: the test fails below, without hanging
    });
    press(Qt::Key_V, Qt::AltModifier);
    QVERIFY(viewer.acted());
    QVERIFY(!m_window->isVisible());
    // Tab, Alt+R, the four characters of the value, Alt+V and the viewer's
    // Alt+V, besides the accession number and the moves down to the row.
    QCOMPARE(keys - accession - (hbsag - 1), 8);

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultVerification WHERE RequestNum = '24001'")), 1);
    const QString pdf = QDir(m_lab->faxFolder()).filePath(QStringLiteral("24001.pdf"));
    QVERIFY(QFile::exists(pdf));
    QVERIFY(tessaly::testing::pdfText(pdf).contains(QStringLiteral("0.48")));
    db::Recordset logbook = m_lab->query(QStringLiteral("SELECT AccessionNum FROM tbLabLogbook WHERE RequestNum = '24001'"));
    QCOMPARE(logbook.field(0).toText(), QStringLiteral("ACC-24001"));
}

void frmDownloadedBenchTest::searchOnlySampleByKeysAlone()
{
    // The keys "At the bench" in docs/HOSTS.md counts for request 24004:
    // short form, no worklist row, so sample 205 is typed into the sample
    // number; marked for neither fax nor e-mail.
    open(testing::SearchOnly);
    int keys = 0;
    auto press = [&keys](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ++keys;
    };
    auto type = [&keys](const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        keys += int(text.size());
    };
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *downloaded = child<FlexGrid>("msfgDLresult");
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("txtSampleNum"));
    // Look-up: 205 and Enter load the patient's own sample, no question asked.
    type(QStringLiteral("205"));
    press(Qt::Key_Return);
    QCOMPARE(statusLine(), QStringLiteral("Sample 205 of DVOŘÁKOVÁ ŽOFIE: 1 downloaded result"));
    QCOMPARE(child<QLineEdit>("txtPName")->text(), QStringLiteral("DVOŘÁKOVÁ ŽOFIE"));
    QCOMPARE(downloaded->rows(), 2);
    QCOMPARE(downloaded->textMatrix(1, 7), QStringLiteral("205"));
    QCOMPARE(downloaded->textMatrix(1, 4), QStringLiteral("BHCG"));
    QCOMPARE(child<QLineEdit>("txtAccNum")->text(), QStringLiteral("205"));
    // Take-over: the analyser sent b-hCG only; the urine test stays empty.
    press(Qt::Key_R, Qt::AltModifier);
    QCOMPARE(statusLine(), QStringLiteral("Took over sample 205: values in 1 of 2 rows"));
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(valueOf(grid, "BHCG"), QStringLiteral("1520.4"));
    QCOMPARE(valueOf(grid, "HCGU"), QString());
    // View (which saves) and verify in the viewer.
    ModalDriver viewer;
    QString savedStatus;
    viewer.whenShown(QStringLiteral("frmReportViewer"), [&keys, &savedStatus, this](QWidget *w) {
        savedStatus = statusLine();
        auto *verify = w->findChild<QAbstractButton *>(QStringLiteral("cmdVerify"));
        QVERIFY(QTest::qWaitFor([verify] { return verify && verify->isEnabled(); }));
        activate(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        ++keys;
        if (w->isVisible())
            w->close(); // not verified: the test fails below, without hanging
    });
    press(Qt::Key_V, Qt::AltModifier);
    QVERIFY(viewer.acted());
    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
    // The short form keeps no result rows of its own: the logbook entry and the sample marked.
    QVERIFY2(savedStatus.startsWith(QStringLiteral("Saved "))
                 && savedStatus.endsWith(QStringLiteral(" of request 24004 at 09:12 by JOANA SILVA, RMT")),
             qPrintable(savedStatus));
    QVERIFY(!m_window->isVisible());
    // 205, Enter, Alt+R, Alt+V and the viewer's Alt+V.
    QCOMPARE(keys, 7);

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultVerification WHERE RequestNum = '24004'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabInstrumentDLHemaResult "
                                  "WHERE SampleNum = '205' AND RequestNum = '24004'")),
             1);
    QVERIFY(!QFile::exists(QDir(m_lab->faxFolder()).filePath(QStringLiteral("24004.pdf"))));
    const QString text = reportText();
    QVERIFY2(text.contains(QStringLiteral("DVOŘÁKOVÁ, ŽOFIE")), qPrintable(text));
    QVERIFY2(QRegularExpression(QStringLiteral("Total β-hCG \\(Serum\\) +1520\\.4 +H ")).match(text).hasMatch(),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Result verified by GRACE ADEYEMI, RMT on ")), qPrintable(text));
}

void frmDownloadedBenchTest::manualEntryByKeysAlone()
{
    // The keys "At the bench" in docs/HOSTS.md counts for request 24005:
    // short form, no sample anywhere, the values typed; its master marks
    // ("y", "YES") mark it for neither fax nor e-mail.
    open(testing::NoSample);
    int keys = 0;
    auto press = [&keys](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ++keys;
    };
    auto type = [&keys](const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        keys += int(text.size());
    };
    // The manual-entry question is answered Yes (Alt+Y in its box), the rest by their defaults.
    m_answerer.reset();
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this, &keys](const MessageRequest &request) {
        m_messages << request;
        ++keys;
        return request.text.startsWith(QStringLiteral("Sample not found.")) ? int(widgets::MessageAnswer::Yes)
                                                                             : request.defaultAnswer();
    });
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *sample = child<QLineEdit>("txtSampleNum");
    QCOMPARE(QApplication::focusWidget(), sample);
    // Look-up: Enter in the empty box opens the search, which offers none of
    // the other patients' samples; Esc leaves it and the question comes.
    ModalDriver search;
    search.whenShown(QStringLiteral("frmSampleSearch"), [&keys](QWidget *dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        ++keys;
    });
    press(Qt::Key_Return);
    QVERIFY(search.acted());
    activate(m_window.get());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text,
             QStringLiteral("Sample not found.\r\nWould you like to manually enter the results."));
    QCOMPARE(QApplication::focusWidget(), sample);
    QCOMPARE(sample->text(), QString());
    QCOMPARE(statusLine(), QStringLiteral("No sample of request 24005: type its results"));
    // Accession number, then Tab on past the dates and times to the grid's VALUE cell.
    press(Qt::Key_Tab);
    type(QStringLiteral("ACC-24005"));
    const int accession = 9;
    int tabs = 0;
    while (QApplication::focusWidget() != grid && tabs < 8) {
        press(Qt::Key_Tab);
        ++tabs;
    }
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->row(), 1);
    QCOMPARE(grid->col(), 3);
    // The values typed, Enter after each: TSH, then FT4.
    QCOMPARE(grid->textMatrix(1, 1), QStringLiteral("TSH"));
    QCOMPARE(grid->textMatrix(2, 1), QStringLiteral("FT4"));
    type(QStringLiteral("4.75"));
    press(Qt::Key_Return);
    type(QStringLiteral("12.1"));
    press(Qt::Key_Return);
    QCOMPARE(valueOf(grid, "TSH"), QStringLiteral("4.75"));
    QCOMPARE(valueOf(grid, "FT4"), QStringLiteral("12.1"));
    // View saves, says so behind the viewer, and the viewer verifies.
    ModalDriver viewer;
    QString savedStatus;
    viewer.whenShown(QStringLiteral("frmReportViewer"), [&keys, &savedStatus, this](QWidget *w) {
        savedStatus = statusLine();
        auto *verify = w->findChild<QAbstractButton *>(QStringLiteral("cmdVerify"));
        QVERIFY(QTest::qWaitFor([verify] { return verify && verify->isEnabled(); }));
        activate(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        ++keys;
        if (w->isVisible())
            w->close(); // not verified: the test fails below, without hanging
    });
    press(Qt::Key_V, Qt::AltModifier);
    QVERIFY(viewer.acted());
    QCOMPARE(m_messages.size(), 1); // no failure, no delivery notice
    QVERIFY(!m_window->isVisible());
    QCOMPARE(savedStatus, QStringLiteral("Saved 2 results of request 24005 at 09:12 by JOANA SILVA, RMT"));
    // Enter, Esc, Alt+Y, Tab, the Tabs to the grid, two values with Enter
    // after each, Alt+V and the viewer's Alt+V, besides the accession number.
    QCOMPARE(tabs, 5);
    QCOMPARE(keys - accession, 3 + 1 + tabs + (4 + 1) * 2 + 2);

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultVerification WHERE RequestNum = '24005'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultShortForm WHERE RequestNum = '24005'")), 2);
    db::Recordset logbook = m_lab->query(QStringLiteral("SELECT AccessionNum FROM tbLabLogbook WHERE RequestNum = '24005'"));
    QCOMPARE(logbook.field(0).toText(), QStringLiteral("ACC-24005"));
    QVERIFY(!QFile::exists(QDir(m_lab->faxFolder()).filePath(QStringLiteral("24005.pdf"))));
    const QString text = reportText();
    QVERIFY2(text.contains(QStringLiteral("NAKAMURA, KEN")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("4.75")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("12.1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Result verified by GRACE ADEYEMI, RMT on ")), qPrintable(text));
}

// ------------------------------------------------------------ layout

void frmDownloadedBenchTest::remarksNeverCoverTheGrid()
{
    open(testing::ExamList);
    auto *remarks = child<QTextEdit>("txtRemarks");
    auto *grid = child<FlexGrid>("msfgRequest");
    const QRect gridAtRest = grid->geometry();
    QTest::mouseClick(remarks->viewport(), Qt::LeftButton);
    QCOMPARE(remarks->height(), widgets::Twips::toPixelsY(813));
    QVERIFY2(!remarks->geometry().intersects(grid->geometry()), "the grown box covers the grid");
    const QStringList faults = tessaly::testing::LayoutCheck::faults(
        *m_window, {{"grdExams", "msfgRequest"}, {"Frame1", "fraCommonCodes"}});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // Row 1 can be clicked while the box is grown: it shrinks, the editor opens there.
    clickCell(grid, 1, 2);
    QCOMPARE(remarks->height(), widgets::Twips::toPixelsY(315));
    QCOMPARE(grid->geometry(), gridAtRest);
    QCOMPARE(grid->row(), 1);
    QVERIFY(child<QLineEdit>("txtResult")->isVisible());
    // Leaving the box by Tab shrinks it too.
    remarks->setFocus(Qt::MouseFocusReason);
    QCOMPARE(remarks->height(), widgets::Twips::toPixelsY(813));
    QTest::keyClick(remarks, Qt::Key_Tab);
    QVERIFY(!remarks->hasFocus());
    QCOMPARE(remarks->height(), widgets::Twips::toPixelsY(315));
}

void frmDownloadedBenchTest::windowGrowsAndKeepsItsDesign_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("request");
    QTest::addRow("design size") << 1.0 << "24001";
    QTest::addRow("1.5 times") << 1.5 << "24001";
    QTest::addRow("short form, design size") << 1.0 << "24004";
    QTest::addRow("short form, 1.5 times") << 1.5 << "24004";
}

void frmDownloadedBenchTest::windowGrowsAndKeepsItsDesign()
{
    QFETCH(double, scale);
    QFETCH(QString, request);
    open(request == QLatin1String("24004") ? testing::SearchOnly : testing::ExamList);
    const QSize design = m_window->size();
    QCOMPARE(m_window->minimumSize(), design);
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *downloaded = child<FlexGrid>("msfgDLresult");
    auto *exit = child<QToolButton>("cmdClose");
    const QRect gridAtDesign = grid->geometry();
    const QRect downloadedAtDesign = downloaded->geometry();
    const int exitFromRight = design.width() - exit->geometry().right();
    const int statusFromBottom = design.height() - child<QLabel>("lblStatus")->geometry().bottom();

    m_window->resize((QSizeF(design) * scale).toSize());
    QVERIFY(QTest::qWaitFor([&] { return m_window->size() == (QSizeF(design) * scale).toSize(); }));
    const QSize extra = m_window->size() - design;
    QCOMPARE(grid->width(), gridAtDesign.width() + qRound(extra.width() * 2.0 / 3.0));
    QCOMPARE(grid->height(), gridAtDesign.height() + extra.height());
    QCOMPARE(downloaded->height(), downloadedAtDesign.height() + extra.height());
    QVERIFY(downloaded->width() >= downloadedAtDesign.width());
    QCOMPARE(m_window->width() - exit->geometry().right(), exitFromRight);
    QCOMPARE(m_window->height() - child<QLabel>("lblStatus")->geometry().bottom(), statusFromBottom);
    const QStringList faults = tessaly::testing::LayoutCheck::faults(
        *m_window, {{"grdExams", "msfgRequest"}, {"Frame1", "fraCommonCodes"}});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // Back at the design size everything is where the design puts it.
    m_window->resize(design);
    QVERIFY(QTest::qWaitFor([&] { return m_window->size() == design; }));
    QCOMPARE(grid->geometry(), widgets::Twips::toPixels(QRect(120, 600, 6030, 3675)));
    QCOMPARE(exit->geometry(), widgets::Twips::toPixels(QRect(10770, 5310, 975, 765)));
}

void frmDownloadedBenchTest::cutOffInViewAtDesignSize()
{
    open(testing::CutOff); // 24002, recorded results with their cut-off values
    auto *grid = child<FlexGrid>("msfgRequest");
    int cutOffCol = -1;
    for (int c = 0; c < grid->cols(); ++c)
        if (grid->textMatrix(0, c) == QLatin1String("CUT-OFF"))
            cutOffCol = c;
    QVERIFY(cutOffCol >= 0);
    const QString recorded = m_lab->query(QStringLiteral("SELECT CutOffValue FROM tbLabResultCutOff "
                                                         "WHERE RequestNum = '24002' AND RowNumber = 1"))
                                 .field(0)
                                 .toText();
    QCOMPARE(grid->textMatrix(1, cutOffCol), recorded);
    // Header and value cell lie wholly inside the grid as it opens.
    const QRect inside = grid->rect().adjusted(1, 1, -1, -1);
    QVERIFY2(inside.contains(grid->cellRect(0, cutOffCol)), "CUT-OFF lies beyond the grid's edge");
    QVERIFY(inside.contains(grid->cellRect(1, cutOffCol)));
    // Beside the value it is read against.
    QCOMPARE(grid->cellRect(0, cutOffCol).left(), grid->cellRect(0, 3).right() + 1);
}

void frmDownloadedBenchTest::cutTextsShowWholeInATooltip()
{
    open(testing::ExamList);
    auto *grid = child<FlexGrid>("msfgRequest");
    int hbsag = -1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 2).startsWith(QLatin1String("HBsAg (Hepatitis")))
            hbsag = r;
    QVERIFY(hbsag > 0);
    QCOMPARE(toolTipOver(grid, hbsag, 2), QStringLiteral("HBsAg (Hepatitis B Surface Antigen)"));
    // A text drawn whole needs no tool tip.
    QCOMPARE(toolTipOver(grid, 0, 2), QString());
    grid->setTextMatrix(1, 4, QStringLiteral("NON-REACTIVE AFTER RERUN"));
    QCOMPARE(toolTipOver(grid, 1, 4), QStringLiteral("NON-REACTIVE AFTER RERUN"));
}

void frmDownloadedBenchTest::aColumnIsWidenedByItsHeader()
{
    open(testing::ExamList);
    auto *grid = child<FlexGrid>("msfgRequest");
    int hbsag = 1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 2).startsWith(QLatin1String("HBsAg")))
            hbsag = r;
    const int before = grid->cellRect(0, 2).width();
    const QPoint edge(grid->cellRect(0, 2).right(), grid->cellRect(0, 2).center().y());
    QWidget *cells = grid->childAt(edge);
    const QPoint from = cells->mapFrom(grid, edge);
    const int wider = QFontMetrics(grid->font()).horizontalAdvance(grid->textMatrix(hbsag, 2)) + 20 - before;
    QTest::mousePress(cells, Qt::LeftButton, {}, from);
    QTest::mouseMove(cells, from + QPoint(wider / 2, 0));
    QTest::mouseMove(cells, from + QPoint(wider, 0));
    QTest::mouseRelease(cells, Qt::LeftButton, {}, from + QPoint(wider, 0));
    QCOMPARE(grid->cellRect(0, 2).width(), before + wider);
    QCOMPARE(grid->colWidthTwips(2), widgets::Twips::fromPixelsX(before + wider));
    // The name now shows whole; the drag clicked no cell.
    QCOMPARE(toolTipOver(grid, hbsag, 2), QString());
    QVERIFY(!child<QLineEdit>("txtResult")->isVisible());
}

// ------------------------------------------------------------ focus

void frmDownloadedBenchTest::focusIsAlwaysVisible_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("name");
    for (const char *style : {"", "Fusion", "Windows"})
        for (const char *name : {"txtSampleNum", "txtAccNum", "dtSubmitted", "dtSubmittedTime", "msfgRequest",
                                 "cmdSave", "cmdPrint", "cmdClose", "cmdResetResult", "cmdSearchSampleNum",
                                 "txtRemarks"})
            QTest::addRow("%s %s", *style ? style : "demo style", name)
                << QString::fromLatin1(style) << QString::fromLatin1(name);
}

void frmDownloadedBenchTest::focusIsAlwaysVisible()
{
    QFETCH(QString, style);
    QFETCH(QString, name);
    QStyle *before = QApplication::style();
    const QString beforeName = before->name();
    if (!style.isEmpty()) {
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            QSKIP("style not built into this Qt");
        QApplication::setStyle(style);
    }
    const auto restoreStyle = qScopeGuard([&] {
        if (!style.isEmpty())
            QApplication::setStyle(beforeName);
    });
    open(testing::ExamList);
    child<QLineEdit>("txtAccNum")->setText(QStringLiteral("ACC-3"));
    auto *target = m_window->findChild<QWidget *>(name);
    QVERIFY(target);
    // What the control looks like without the focus, then with it, by Tab
    // and by click alike (a style may show the focus for keys only). It has
    // had the focus once, so that only the focus differs.
    target->setFocus(Qt::TabFocusReason);
    child<QLineEdit>("txtPName")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = target->grab().toImage();
    for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
        child<QLineEdit>("txtPName")->setFocus(reason);
        target->setFocus(reason);
        QVERIFY(QTest::qWaitFor([target] { return target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()); }));
        QApplication::processEvents();
        const QImage with = target->grab().toImage();
        // The remarks box grows with the focus: its bottom edge moves.
        const bool grows = name == QLatin1String("txtRemarks");
        if (!grows)
            QCOMPARE(with.size(), without.size());
        // The edge all round differs: top, bottom, left and right.
        const int w = with.width();
        const int h = std::min(with.height(), without.height());
        auto differs = [&](int x, int y) { return with.pixel(x, y) != without.pixel(x, y); };
        QVERIFY2(differs(w / 2, 0) || differs(w / 2, 1), qPrintable(name + QStringLiteral(": top edge")));
        if (!grows)
            QVERIFY2(differs(w / 2, h - 1) || differs(w / 2, h - 2), qPrintable(name + QStringLiteral(": bottom edge")));
        QVERIFY2(differs(0, h / 2) || differs(1, h / 2), qPrintable(name + QStringLiteral(": left edge")));
        QVERIFY2(differs(w - 1, h / 2) || differs(w - 2, h / 2), qPrintable(name + QStringLiteral(": right edge")));
        if (auto *grid = qobject_cast<FlexGrid *>(target)) {
            // The current cell itself shows it too, not only the grid's edge.
            const QRect cell = grid->cellRect();
            QVERIFY(!cell.isEmpty());
            QVERIFY2(differs(cell.center().x(), cell.top() + 1) || differs(cell.center().x(), cell.top() + 2),
                     "the current cell shows no focus");
        }
    }
}

QTEST_MAIN(frmDownloadedBenchTest)
#include "frmDownloadedBenchTest.moc"
