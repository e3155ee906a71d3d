// The sample search dialog on the demo laboratory, built afresh for every
// test. The modal dialog is driven by the modal driver, which finds it as the
// active modal window and clicks or presses keys in it.
#include "LayoutCheck.h"
#include "ModalDriver.h"
#include "SessionLaboratory.h"

#include "automation/AutomationError.h"
#include "component/SessionState.h"
#include "database/Connection.h"
#include "samplesearch/FormHeader.h"
#include "samplesearch/SampleChoice.h"
#include "samplesearch/SampleSearch.h"
#include "samplesearch/frmSampleSearch.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>

using namespace tessaly;
using samplesearch::frmSampleSearch;
using widgets::FlexGrid;
using widgets::MessageBoxService;
using widgets::Twips;

namespace {

// The identifier goes into the search itself, while the display name turns up only in the message
// for an empty result, as in "No Result(s) Found for IMMUNOASSAY ANALYSER 1".
const QString Analyser = QStringLiteral("AX1");
const QString AnalyserName = QStringLiteral("IMMUNOASSAY ANALYSER 1");

// The dialog takes its result date as text, so the current day is written month first here, the
// same form as the "month first" row of resultDateAsText.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
}

// Returns a reference to the one current session, so a SelectedSample set by a test is the same
// value that the dialog code empties or fills.
component::SessionState &session()
{
    return component::SessionState::current();
}

} // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row, and takes
// the rows for a test from the slot with the same name plus _data. Tests that open the dialog
// through its modal loop arm the driver first, make the blocking call, and check the answer and
// the recorded messages afterwards.
class frmSampleSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void layoutHasNoVisibleFaults();
    void tabOrderStartsOnSelect();
    void headerCopies();
    void headerCopiesMadeAfreshEachShowing();
    void headerNeedsElementZero();
    void headerTextIsNotCut();

    void listsSamples_data();
    void listsSamples();
    void nothingFoundClosesDuringLoading();
    void nothingFoundTellsTheUser();

    void arrange_data();
    void arrange();
    void offersThePatientsOwnSampleFirst();
    void offersNoOtherPatientsSample_data();
    void offersNoOtherPatientsSample();

    void picks_data();
    void picks();
    void cancels_data();
    void cancels();
    void emptiesAnEarlierAnswerFirst();
    void failureShownWithDescription();
    void resultDateAsText_data();
    void resultDateAsText();
    void twoDigitYearsAreRecent();

private:
    // Runs `action` on the dialog as soon as it is the active modal window.
    void whenShown(std::function<void(frmSampleSearch *)> action);
    // The dialog comes back with its three inputs set but not yet loaded. The caller still has to
    // call load() or showModal().
    std::unique_ptr<frmSampleSearch> loadedDialog(const QString &search);
    static void clickCell(FlexGrid *grid, int row, int col);

    // Held by pointer so that init() can build a new laboratory and cleanup() can destroy it
    // between two rows of the same test.
    std::unique_ptr<tessaly::testing::SessionLaboratory> m_lab;
    std::unique_ptr<tessaly::testing::ModalDriver> m_driver;
    // Every message box request made during the test, in order, as collected by the answerer that
    // init() installs.
    QList<widgets::MessageRequest> m_messages;
    // Becomes true once the driver has handed a dialog to an action. Tests check it after the
    // modal call, because checks inside an action prove nothing if the action never ran.
    bool m_driven = false;
};

void frmSampleSearchTest::init()
{
    m_lab = std::make_unique<tessaly::testing::SessionLaboratory>();
    m_driver = std::make_unique<tessaly::testing::ModalDriver>();
    m_messages.clear();
    m_driven = false;
    // Requests are recorded and answered at once with their own default, so a test can check text,
    // style and title afterwards. The lambda holds this object's pointer, which is why cleanup()
    // takes the answerer away again.
    MessageBoxService::setAnswerer([this](const widgets::MessageRequest &request) {
        m_messages.append(request);
        return request.defaultAnswer();
    });
}

void frmSampleSearchTest::cleanup()
{
    // A driver that found no dialog must not act in a later test.
    m_driver.reset();
    MessageBoxService::clearAnswerer();
    m_lab.reset();
    // Checked last, after the driver, the answerer and the laboratory are gone, so a dialog left
    // open by one test is reported there and not in the next one.
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

// Has to be called before the dialog is opened: the modal call does not return until the dialog
// closes, so nothing after it could still drive the dialog.
void frmSampleSearchTest::whenShown(std::function<void(frmSampleSearch *)> action)
{
    m_driver->whenShown<frmSampleSearch>([this, action](frmSampleSearch *dialog) {
        // Set before the action runs. A failing QVERIFY inside the action returns only from the
        // action, and the dialog still counts as driven.
        m_driven = true;
        action(dialog);
    });
}

// Gives the search the inputs that Show_SampleSearch would otherwise pass on: today's date, the
// analyser and the search text. An empty search text lists every sample.
std::unique_ptr<frmSampleSearch> frmSampleSearchTest::loadedDialog(const QString &search)
{
    auto dialog = std::make_unique<frmSampleSearch>();
    dialog->setWResultDate(today());
    dialog->setWInstrumentID(Analyser);
    dialog->setWSearchString(search);
    return dialog;
}

// Clicks the middle of a cell as a user would. Row 0 is the header row, so row 1 is the first
// sample.
void frmSampleSearchTest::clickCell(FlexGrid *grid, int row, int col)
{
    const QPoint centre = grid->cellRect(row, col).center();
    // The mouse event must go to the child widget that lies under the point, not to the grid
    // around it. The cell has to be in view, since childAt() gives null where there is no child.
    QWidget *cells = grid->childAt(centre);
    // The centre is in the grid's coordinates and is converted to those of the child that receives
    // the click; without this the click would be off by the child's position in the grid.
    QTest::mouseClick(cells, Qt::LeftButton, {}, cells->mapFrom(grid, centre));
}

// ------------------------------------------------------------------ layout

void frmSampleSearchTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    // Position and size in twips, relative to the container named in the same row and not to the
    // dialog.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addRow("fraHeader") << "fraHeader" << "frmSampleSearch" << QRect(0, 0, 5235, 705) << "";
    QTest::addRow("Image1") << "Image1" << "fraHeader" << QRect(90, 150, 480, 480) << "";
    QTest::addRow("lblHeader_0") << "lblHeader_0" << "fraHeader" << QRect(600, 330, 1230, 210) << "Sample Search";
    // The body frame starts at 600 while the header frame reaches down to 705, so the two overlap
    // by 105 twips on purpose; layoutHasNoVisibleFaults lists this pair as designed.
    QTest::addRow("fraBody") << "fraBody" << "frmSampleSearch" << QRect(0, 600, 5235, 2955) << "";
    // The grid's parent is the dialog and not fraBody, although it lies within that frame's area:
    // 780 to 3375 inside 600 to 3555.
    QTest::addRow("msfgSampleNum") << "msfgSampleNum" << "frmSampleSearch" << QRect(120, 780, 4965, 2595) << "";
    QTest::addRow("cmdSelect") << "cmdSelect" << "frmSampleSearch" << QRect(2250, 3600, 1455, 375) << "Select";
    QTest::addRow("cmdCancel") << "cmdCancel" << "frmSampleSearch" << QRect(3780, 3600, 1455, 375) << "Cancel";
}

// Looks at a dialog that has been constructed but not loaded, so the places checked are those set
// by the constructor.
void frmSampleSearchTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    frmSampleSearch dialog;
    QCOMPARE(dialog.size(), QSize(Twips::toPixelsX(5280), Twips::toPixelsY(4020)));
    QWidget *control = dialog.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), Twips::toPixels(twips));
    // Only buttons and labels have a caption to compare. A button's is compared in any case, a
    // label's only when the row gives one, and for the frames and the grid the empty caption is
    // ignored.
    if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
    else if (auto *label = qobject_cast<QLabel *>(control); label && !caption.isEmpty())
        QCOMPARE(label->text(), caption);
}

// Loads before showing, so that the header's copies and the filled grid are part of what is
// examined.
void frmSampleSearchTest::layoutHasNoVisibleFaults()
{
    auto dialog = loadedDialog(QString());
    QCOMPARE(dialog->load(), frmSampleSearch::LoadOutcome::Loaded);
    dialog->show();
    // As laid out: the header band reaches over the top of the body frame,
    // the grid lies on the body frame, and the header's copies lie under
    // its caption, a pixel apart, as its relief.
    QList<tessaly::testing::LayoutCheck::Overlap> designed{{"fraHeader", "fraBody"}, {"fraBody", "msfgSampleNum"}};
    // Adds each pair of the four header labels once, with i below j: 0-1, 0-2, 0-3, 1-2, 1-3 and
    // 2-3, six pairs in all.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            designed.append({QStringLiteral("lblHeader_%1").arg(i), QStringLiteral("lblHeader_%1").arg(j)});
    const QStringList faults = tessaly::testing::LayoutCheck::faults(*dialog, designed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void frmSampleSearchTest::tabOrderStartsOnSelect()
{
    frmSampleSearch dialog;
    auto *select = dialog.findChild<QPushButton *>(QStringLiteral("cmdSelect"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    auto *grid = dialog.findChild<FlexGrid *>(QStringLiteral("msfgSampleNum"));
    // The default button is the one that takes Enter when the key reaches the dialog, which
    // offersThePatientsOwnSampleFirst relies on.
    QVERIFY(select->isDefault());
    QList<QWidget *> tabStops;
    // The focus chain is a ring through all the widgets of the window, so the walk ends when it
    // comes back to the dialog. Widgets that Tab does not reach, such as labels and frames, are
    // passed over by the focus policy test.
    for (QWidget *w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            tabStops << w;
    QCOMPARE(tabStops, (QList<QWidget *>{select, cancel, grid}));
}

// The copies exist only after load(), which is why the dialog is loaded first. Each must repeat
// element 0's text and font and differ in colour and place alone.
void frmSampleSearchTest::headerCopies()
{
    auto dialog = loadedDialog(QString());
    QCOMPARE(dialog->load(), frmSampleSearch::LoadOutcome::Loaded);
    auto *first = dialog->findChild<QLabel *>(QStringLiteral("lblHeader_0"));
    QCOMPARE(first->font().family(), QStringLiteral("Arial"));
    QVERIFY(first->font().bold());
    QCOMPARE(first->font().pointSizeF(), 8.25);
    QCOMPARE(first->palette().color(QPalette::WindowText), QColor(0, 0, 64));

    // Two of the colours follow the platform style, so the expected values are taken from the
    // style's standard palette and not written as fixed numbers.
    const QPalette system = dialog->style()->standardPalette();
    const struct
    {
        int index;
        // In twips, added to both the left and the top of element 0. With -10, copy 1 lies at 590,
        // 320; with 20, copy 3 lies at 620, 350.
        int offset;
        QColor colour;
    } expected[] = {{1, -10, system.color(QPalette::Base)},
                    {2, 10, QColor(192, 192, 192)},
                    {3, 20, system.color(QPalette::ButtonText)}};
    // Qt keeps child widgets in stacking order in this list, the lowest first, so a smaller index
    // means lying further beneath.
    const QList<QObject *> stacking = first->parentWidget()->children();
    for (const auto &e : expected) {
        auto *copy = dialog->findChild<QLabel *>(QStringLiteral("lblHeader_%1").arg(e.index));
        QVERIFY2(copy, qPrintable(QString::number(e.index)));
        QCOMPARE(copy->text(), first->text());
        QCOMPARE(copy->font(), first->font());
        QCOMPARE(copy->geometry(), Twips::toPixels(QRect(600 + e.offset, 330 + e.offset, 1230, 210)));
        QCOMPARE(copy->palette().color(QPalette::WindowText), e.colour);
        // The dialog is never shown here, so isVisible() would be false for every label.
        // isVisibleTo() asks whether the copy would appear once the dialog does.
        QVERIFY(copy->isVisibleTo(dialog.get()));
        QVERIFY2(stacking.indexOf(copy) < stacking.indexOf(first), "copies lie beneath element 0");
    }
}

// Loads the same dialog twice and checks that the second loading replaces the copies instead of
// adding to them.
void frmSampleSearchTest::headerCopiesMadeAfreshEachShowing()
{
    auto dialog = loadedDialog(QString());
    dialog->load();
    // A QPointer turns null when its object is destroyed, so the old copy can be tested without
    // touching freed memory. No event loop runs between the two loads, so a copy merely scheduled
    // for deletion would still be found.
    QPointer<QLabel> earlier = dialog->findChild<QLabel *>(QStringLiteral("lblHeader_1"));
    dialog->load();
    QVERIFY2(!earlier, "the copy of the first showing is gone");
    const auto labels = dialog->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lblHeader_")));
    // Element 0 and its three copies. Copies left over from the first loading would raise the
    // count to 7.
    QCOMPARE(labels.size(), 4);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lblHeader_0"))->geometry(),
             Twips::toPixels(QRect(600, 330, 1230, 210)));
    // 600 + 20 and 330 + 20. Offsets that piled up over two loadings would give 640 and 370
    // instead.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lblHeader_3"))->geometry(),
             Twips::toPixels(QRect(620, 350, 1230, 210)));
}

// The header style needs lblHeader_0 to copy from. A bare widget has none and must lead to an
// AutomationError instead of a silent return.
void frmSampleSearchTest::headerNeedsElementZero()
{
    QWidget plain;
    try {
        samplesearch::Style_FormHeader(&plain);
        QFAIL("no error for a window without a header label");
    } catch (const automation::AutomationError &e) {
        QCOMPARE(e.number(), 340);
    }
}

void frmSampleSearchTest::headerTextIsNotCut()
{
    // Whatever face stands in for Arial here, the header and its copies show
    // the whole text in their design places.
    auto dialog = loadedDialog(QString());
    dialog->load();
    for (int index = 0; index <= 3; ++index) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblHeader_%1").arg(index));
        QVERIFY(label);
        // The width of the text in pixels in the font actually used, which can differ from the
        // requested one.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(needed <= label->width(), qPrintable(QStringLiteral("element %1: %2 of %3 pixels")
                                                          .arg(index).arg(needed).arg(label->width())));
        // The label must keep its design size, so the text has to fit by its font and not by a
        // widened label.
        QCOMPARE(label->size(), Twips::toPixels(QRect(600, 330, 1230, 210)).size());
    }
}

// ------------------------------------------------------------------ loading

void frmSampleSearchTest::listsSamples_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("samples");
    // The lists are in the order the grid shows them. The part "10" occurs in 101, 102 and 103 but
    // not in 205.
    QTest::addRow("empty search lists all") << "" << QStringList{"101", "102", "103", "205"};
    QTest::addRow("part of the number") << "10" << QStringList{"101", "102", "103"};
    // The text is in lower case while the patient's name is O'BRIEN SEAN PATRICK, so this row also
    // needs a search that ignores case.
    QTest::addRow("apostrophe reaches the procedure") << "o'brien" << QStringList{"101"};
    QTest::addRow("non-ASCII name") << "ŽOFIE" << QStringList{"205"};
}

void frmSampleSearchTest::listsSamples()
{
    QFETCH(QString, search);
    QFETCH(QStringList, samples);
    auto dialog = loadedDialog(search);
    QCOMPARE(dialog->load(), frmSampleSearch::LoadOutcome::Loaded);
    auto *grid = dialog->findChild<FlexGrid *>(QStringLiteral("msfgSampleNum"));
    QCOMPARE(grid->fixedRows(), 1);
    // The headers are the procedure's column names, as the engine names them.
    QCOMPARE(grid->textMatrix(0, 0), QStringLiteral("SampleNum"));
    QCOMPARE(grid->textMatrix(0, 1), QStringLiteral("PatientName"));
    QStringList listed;
    // Starts at 1 because row 0 holds the column names.
    for (int r = 1; r < grid->rows(); ++r)
        listed << grid->textMatrix(r, 0);
    QCOMPARE(listed, samples);
    QCOMPARE(grid->colWidthTwips(0), 1500);
    QCOMPARE(grid->colWidthTwips(1), 3000);
    // The procedure returns more columns than the two whose headers and widths are checked above.
    QVERIFY(grid->cols() > 2);
}

// With no match the dialog closes itself while loading. showModal() then reports the same outcome
// and returns without opening a window, so no driver is armed.
void frmSampleSearchTest::nothingFoundClosesDuringLoading()
{
    auto dialog = loadedDialog(QStringLiteral("NOBODY"));
    QCOMPARE(dialog->load(), frmSampleSearch::LoadOutcome::ClosedWhileLoading);
    QCOMPARE(dialog->showModal(), frmSampleSearch::ShowOutcome::ClosedWhileLoading);
    QVERIFY(!dialog->isVisible());
    // The dialog itself stays silent; telling the user is left to Show_SampleSearch, as the next
    // test shows.
    QVERIFY(m_messages.isEmpty());
}

void frmSampleSearchTest::nothingFoundTellsTheUser()
{
    // An answer left from an earlier search, which must be emptied even when the new search finds
    // nothing.
    session().SelectedSample = QStringLiteral("101|EARLIER");
    const QString answer = samplesearch::Show_SampleSearch(QDate::currentDate(), Analyser, AnalyserName,
                                                           QStringLiteral("NOBODY"));
    QCOMPARE(answer, QString());
    QCOMPARE(session().SelectedSample, QString());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].text, QStringLiteral("No Result(s) Found for IMMUNOASSAY ANALYSER 1"));
    QCOMPARE(m_messages[0].style, 64);
    QCOMPARE(m_messages[0].title, QStringLiteral("Results"));
}

// ------------------------------------------------------------------ whose samples first

void frmSampleSearchTest::arrange_data()
{
    QTest::addColumn<QString>("patient");
    QTest::addColumn<QStringList>("order");
    // The row of the arranged table that is to be current. The header is row 0, so 1 stands for
    // the first sample and NoRow for no choice.
    QTest::addColumn<int>("offered");
    // The sample list as the laboratory gives it: number, name.
    QTest::addRow("no patient: as listed, the first offered") << "" << QStringList{"1", "2", "3", "4"} << 1;
    // Case, apostrophe and comma do not count in the comparison: "O'Brien, Sean" matches both
    // "OBRIEN SEAN" (2) and "O'BRIEN, SEAN" (4). These move to the front in their listed order,
    // and 1 and 3 follow in theirs.
    QTest::addRow("the patient's two samples first, in order")
        << "O'Brien, Sean" << QStringList{"2", "4", "1", "3"} << 1;
    // "DOE JANE" matches "DOE, JANE", which is sample 1. It is already at the front, so the order
    // does not change.
    QTest::addRow("spelled without punctuation") << "DOE JANE" << QStringList{"1", "2", "3", "4"} << 1;
    // A patient who matches no sample is treated differently from no patient at all: the order
    // stays the same in both cases, but here no row is offered.
    QTest::addRow("nobody's: nothing offered") << "NAKAMURA, KEN" << QStringList{"1", "2", "3", "4"}
                                                << int(samplesearch::SampleChoice::NoRow);
    QTest::addRow("only blanks: as listed") << "   " << QStringList{"1", "2", "3", "4"} << 1;
}

void frmSampleSearchTest::arrange()
{
    QFETCH(QString, patient);
    QFETCH(QStringList, order);
    QFETCH(int, offered);
    const QList<QStringList> listed = {{"SampleNum", "PatientName", "Results"},
                                       {"1", "DOE, JANE", "3"},
                                       {"2", "OBRIEN SEAN", "1"},
                                       {"3", "SMITH", "2"},
                                       {"4", "O'BRIEN, SEAN", "5"}};
    const samplesearch::SampleChoice choice = samplesearch::SampleChoice::arrange(listed, patient);
    QCOMPARE(choice.table.size(), listed.size());
    // The header row must stay on top whatever is moved below it.
    QCOMPARE(choice.table.first(), listed.first());
    QStringList numbers;
    for (int r = 1; r < choice.table.size(); ++r)
        numbers << choice.table[r].first();
    QCOMPARE(numbers, order);
    QCOMPARE(choice.offeredRow, offered);
    // A table with nothing but its header has no row to offer, even though a missing patient
    // otherwise leads to row 1.
    QCOMPARE(samplesearch::SampleChoice::arrange({{"SampleNum", "PatientName"}}, QString()).offeredRow,
             int(samplesearch::SampleChoice::NoRow));
}

// 24004's patient: sample 205 is listed first and Enter takes it.
void frmSampleSearchTest::offersThePatientsOwnSampleFirst()
{
    // Filled through a reference while the modal loop runs. The list outlives that loop, since
    // Show_SampleSearch returns before this function does.
    QStringList listed;
    whenShown([&listed](frmSampleSearch *dialog) {
        auto *grid = dialog->findChild<FlexGrid *>(QStringLiteral("msfgSampleNum"));
        for (int r = 1; r < grid->rows(); ++r)
            listed << grid->textMatrix(r, 0);
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect"))->isEnabled());
        // The key goes to the dialog and not to the grid, so it is the default button that takes
        // the offered row.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    const QString answer = samplesearch::Show_SampleSearch(QDate::currentDate(), Analyser, AnalyserName, QString(),
                                                           QStringLiteral("DVOŘÁKOVÁ, ŽOFIE"));
    QVERIFY(m_driven);
    QCOMPARE(listed, (QStringList{"205", "101", "102", "103"}));
    // The answer is the sample number, a vertical bar and the name as listed, without the comma
    // the patient was given with.
    QCOMPARE(answer, QStringLiteral("205|DVOŘÁKOVÁ ŽOFIE"));
}

void frmSampleSearchTest::offersNoOtherPatientsSample_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    // With no current row, the first Down moves to the first sample and not to the second, so the
    // answer is 101.
    QTest::addRow("Down, then Enter") << "down" << "101|O'BRIEN SEAN PATRICK";
    QTest::addRow("a click on a sample") << "click" << "103|PEÑA MARÍA JOSÉ";
    QTest::addRow("Esc") << "esc" << "";
}

// 24005's patient has no sample: the list stays as the laboratory gives it,
// no row is chosen, and neither Enter nor Select picks one; the user's own
// move does.
void frmSampleSearchTest::offersNoOtherPatientsSample()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    // Both flags start at the value that fails the test, so they pass only if the action really
    // ran and set them.
    bool stayedOpen = false;
    bool chosenAtFirst = true;
    whenShown([&, how](frmSampleSearch *dialog) {
        auto *grid = dialog->findChild<FlexGrid *>(QStringLiteral("msfgSampleNum"));
        auto *select = dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect"));
        // Either sign of a choice counts: a current row shown in the grid or an enabled Select
        // button.
        chosenAtFirst = grid->isCurrentShown() || select->isEnabled();
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::mouseClick(select, Qt::LeftButton);
        // Read after both Enter and the click on Select, which must have done nothing. If one of
        // them closed the dialog, the action stops here and sends no further input to it.
        stayedOpen = dialog->isVisible();
        if (!stayedOpen)
            return;
        if (how == QLatin1String("down")) {
            QTest::keyClick(grid, Qt::Key_Down);
            QVERIFY(select->isEnabled());
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == QLatin1String("click")) {
            // Row 3 is sample 103 in the laboratory's order, and the click alone both chooses it
            // and closes the dialog.
            clickCell(grid, 3, 1);
        } else {
            QTest::keyClick(grid, Qt::Key_Escape);
        }
    });
    const QString result = samplesearch::Show_SampleSearch(QDate::currentDate(), Analyser, AnalyserName, QString(),
                                                           QStringLiteral("NAKAMURA, KEN"));
    QVERIFY(m_driven);
    QVERIFY(!chosenAtFirst);
    QVERIFY(stayedOpen);
    QCOMPARE(result, answer);
}

// ------------------------------------------------------------------ pick and cancel

void frmSampleSearchTest::picks_data()
{
    QTest::addColumn<QString>("how");
    // The grid row to pick, counted with the header as row 0, so 4 is the last of the four
    // samples.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("answer");
    QTest::addRow("Select on the first row") << "button" << 1 << "101|O'BRIEN SEAN PATRICK";
    QTest::addRow("Select after moving down") << "button" << 2 << "102|MÜLLER HANS";
    QTest::addRow("Enter in the grid") << "enter" << 3 << "103|PEÑA MARÍA JOSÉ";
    QTest::addRow("Return on the focused Select") << "return" << 1 << "101|O'BRIEN SEAN PATRICK";
    QTest::addRow("click on the grid") << "click" << 4 << "205|DVOŘÁKOVÁ ŽOFIE";
}

void frmSampleSearchTest::picks()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(QString, answer);
    whenShown([how, row](frmSampleSearch *dialog) {
        auto *grid = dialog->findChild<FlexGrid *>(QStringLiteral("msfgSampleNum"));
        if (how == QLatin1String("click")) {
            clickCell(grid, row, 1);
            return;
        }
        // The dialog opens on row 1, so reaching a row takes one press fewer than its number: row
        // 3 needs two.
        for (int r = 1; r < row; ++r)
            QTest::keyClick(grid, Qt::Key_Down);
        // The ways differ in where the input lands: a click on Select, the keypad's Enter in the
        // grid, or the main Return key on Select itself.
        if (how == QLatin1String("button"))
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect")), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(grid, Qt::Key_Enter);
        else
            QTest::keyClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect")), Qt::Key_Return);
    });
    const QString result = samplesearch::Show_SampleSearch(QDate::currentDate(), Analyser, AnalyserName, QString());
    QVERIFY(m_driven);
    QCOMPARE(result, answer);
    // The answer must be left in the session as well as returned, and the two must be the same
    // text.
    QCOMPARE(session().SelectedSample, answer);
    QVERIFY(m_messages.isEmpty());
}

void frmSampleSearchTest::cancels_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("Cancel button") << "button";
    QTest::addRow("Esc") << "esc";
    QTest::addRow("close box") << "close";
}

// Calls showModal() directly, since Show_SampleSearch returns only the answer and could not show
// that the outcome is Cancelled. No load() is needed before it.
void frmSampleSearchTest::cancels()
{
    QFETCH(QString, how);
    auto dialog = loadedDialog(QString());
    whenShown([how](frmSampleSearch *dialog) {
        auto *grid = dialog->findChild<FlexGrid *>(QStringLiteral("msfgSampleNum"));
        QTest::keyClick(grid, Qt::Key_Down); // a current row other than the first
        if (how == QLatin1String("button"))
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(grid, Qt::Key_Escape);
        else
            dialog->close();
    });
    // The button, Esc and the close box must all give the same outcome, and the row made current
    // beforehand must not become the answer.
    QCOMPARE(dialog->showModal(), frmSampleSearch::ShowOutcome::Cancelled);
    QVERIFY(m_driven);
    QCOMPARE(session().SelectedSample, QString());
}

// Cancelling must not bring back the answer of an earlier search, so SelectedSample has to be
// emptied and not merely left alone.
void frmSampleSearchTest::emptiesAnEarlierAnswerFirst()
{
    session().SelectedSample = QStringLiteral("999|EARLIER");
    whenShown([](frmSampleSearch *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QCOMPARE(samplesearch::Show_SampleSearch(QDate::currentDate(), Analyser, AnalyserName, QString()), QString());
    QVERIFY(m_driven);
    QCOMPARE(session().SelectedSample, QString());
    QVERIFY(m_messages.isEmpty());
}

void frmSampleSearchTest::failureShownWithDescription()
{
    // Closed before the search starts, so the search fails and the user gets a message in place of
    // the dialog.
    m_lab->conn().close();
    session().SelectedSample = QStringLiteral("999|EARLIER");
    const QString answer = samplesearch::Show_SampleSearch(QDate::currentDate(), Analyser, AnalyserName, QString());
    QCOMPARE(answer, QString());
    QCOMPARE(session().SelectedSample, QString());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("Error: ")), qPrintable(m_messages[0].text));
    // "Error: " is 7 characters long, so a longer text means that a description follows it.
    QVERIFY(m_messages[0].text.size() > 7);
    QCOMPARE(m_messages[0].style, 0);
    QCOMPARE(m_messages[0].title, QStringLiteral("Tessaly"));
}

void frmSampleSearchTest::resultDateAsText_data()
{
    QTest::addColumn<QString>("resultDate");
    QTest::addColumn<QString>("message");
    QTest::addRow("month first") << today() << "";
    QTest::addRow("ISO") << QDate::currentDate().toString(Qt::ISODate) << "";
    // Written in the form of the default locale of the machine running the test, so the exact text
    // varies from one machine to another.
    QTest::addRow("regional short form") << QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) << "";
    // Text that cannot be read as a date ends in a message and an empty answer. The armed driver
    // is then never used and goes away in cleanup().
    QTest::addRow("not a date") << "someday" << "Error: Type mismatch";
}

void frmSampleSearchTest::resultDateAsText()
{
    QFETCH(QString, resultDate);
    QFETCH(QString, message);
    whenShown([](frmSampleSearch *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect")), Qt::LeftButton);
    });
    // The result date is passed as text here, where the other tests pass a QDate.
    const QString answer = samplesearch::Show_SampleSearch(resultDate, Analyser, AnalyserName, QString());
    if (message.isEmpty()) {
        QCOMPARE(answer, QStringLiteral("101|O'BRIEN SEAN PATRICK"));
        QVERIFY(m_messages.isEmpty());
    } else {
        QCOMPARE(answer, QString());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, message);
    }
}

void frmSampleSearchTest::twoDigitYearsAreRecent()
{
    const QLocale before;
    // The short date form of en_US writes the year with two digits, so the test does not depend on
    // the machine's own locale.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const QString shortForm = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    whenShown([](frmSampleSearch *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdSelect")), Qt::LeftButton);
    });
    const QString answer = samplesearch::Show_SampleSearch(shortForm, Analyser, AnalyserName, QString());
    // Put back before the checks: a failing check returns at once and would leave en_US as the
    // default for whatever runs later.
    QLocale::setDefault(before);
    // Confirms that the text really lacks the four-digit year; otherwise the test would pass
    // without trying a two-digit one.
    QVERIFY2(!shortForm.contains(QString::number(QDate::currentDate().year())), qPrintable(shortForm));
    // The same answer that today's date gives in the other tests, so the short year must have been
    // read as the present one.
    QCOMPARE(answer, QStringLiteral("101|O'BRIEN SEAN PATRICK"));
}

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in a .cpp file, where its generated code has to be
// compiled in.
QTEST_MAIN(frmSampleSearchTest)
#include "frmSampleSearchTest.moc"
