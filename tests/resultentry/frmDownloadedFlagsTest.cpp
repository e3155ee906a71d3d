// The interpretation of each result row on the real window and in the real
// exported PDF: the letters and colour the requested-exams grid shows, and
// the flag column and legend that pdftotext reads back from the report of
// the same rows. A demo laboratory per test; keys and clicks on the
// offscreen platform; the sample search driven as a modal window.
#include "DemoWindow.h"
#include "ModalDriver.h"
#include "PdfText.h"
#include "component/PatientContext.h"
#include "component/ResultInterpretation.h"
#include "component/SessionState.h"
#include "component/clsLISResultEntry.h"
#include "resultentry/RequestRow.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tessaly;
using component::ResultInterpretation;
using resultentry::frmDownloaded;
using resultentry::RequestColumn::Value;
using tessaly::testing::clickCell;
using tessaly::testing::control;
using widgets::FlexGrid;
using Tone = ResultInterpretation::Tone;

namespace {

const QString NoBreak = QString(QChar(0x00a0));

// Letters as a reader writes them: blanks of any kind as one space.
QString plain(QString text)
{
    return text.replace(NoBreak, QStringLiteral(" "));
}

struct RowFlag
{
    QString examName;
    QString letters;
    QColor colour;
    bool operator==(const RowFlag &) const = default;
};

QList<RowFlag> rowFlags(const FlexGrid &grid)
{
    QList<RowFlag> flags;
    for (int r = 1; r < grid.rows(); ++r)
        flags.append({grid.textMatrix(r, 2), plain(grid.rowFlag(r)), grid.rowFlagColour(r)});
    return flags;
}

// Whether the badge of a flagged row is drawn: the pixel just inside its
// right end, halfway down the cell of the flag column, has the row's colour.
bool badgeDrawn(FlexGrid &grid, int row)
{
    const QImage picture = grid.grab().toImage();
    const QRect cell = grid.cellRect(row, grid.flagColumn());
    const QPoint inside(cell.right() - 3, cell.center().y());
    return picture.pixelColor(inside) == grid.rowFlagColour(row);
}

// The line of the PDF's text that names the exam.
QString pdfLine(const QString &text, const QString &examName)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(examName))
            return plain(line);
    return {};
}

// The flag column of the report prints the letters alone between wide gaps.
bool lineShowsLetters(const QString &line, const QString &letters)
{
    const QRegularExpression column(QStringLiteral("\\s{2,}%1(\\s{2,}|$)").arg(QRegularExpression::escape(letters)));
    return column.match(line).hasMatch();
}

QColor colourOf(Tone tone) { return ResultInterpretation::colourOf(tone); }

} // namespace

class frmDownloadedFlagsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordedRowsReadAlikeInGridAndPdf();
    void typedValueChangesItsRowsLetters_data();
    void typedValueChangesItsRowsLetters();
    void shortFormShowsTheAnalysersFlagInGridAndPdf();

private:
    void openRequest(const char *requestNum);
    QString exportedPdfText();

    template<class W>
    W *child(const char *name) const
    {
        return control<W>(*m_window, name);
    }

    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<tessaly::testing::ModalDriver> m_driver;
    std::unique_ptr<frmDownloaded> m_window;
    QLocale m_locale;
};

void frmDownloadedFlagsTest::init()
{
    m_locale = QLocale();
    m_driver = std::make_unique<tessaly::testing::ModalDriver>();
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>(
        [](const widgets::MessageRequest &request) { return request.defaultAnswer(); });
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
}

void frmDownloadedFlagsTest::cleanup()
{
    QLocale::setDefault(m_locale);
    m_driver.reset();
    m_window.reset();
    m_answerer.reset();
    m_lab.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

// As Show_ResultEntry opens a request: header, logon and context loaded.
void frmDownloadedFlagsTest::openRequest(const char *requestNum)
{
    auto &session = component::SessionState::current();
    session.RequestNum = QString::fromLatin1(requestNum);
    session.EmployeeCode = QStringLiteral("MT001");
    session.EmployeeName = QStringLiteral("JOANA SILVA, RMT");
    component::clsLISResultEntry::readHospitalHeader();
    component::clsLISResultEntry::readReportLogon();
    component::Load_PatientContext(session.RequestNum);
    m_window = tessaly::testing::openDemoWindow();
}

// The report as the verified run exports it for fax, read back.
QString frmDownloadedFlagsTest::exportedPdfText()
{
    auto &session = component::SessionState::current();
    session.FaxResult = true;
    session.EmailResult = false;
    m_window->Export_Report();
    const QString path = QDir(m_lab->faxFolder()).filePath(session.RequestNum.trimmed() + QStringLiteral(".pdf"));
    return tessaly::testing::pdfText(path);
}

void frmDownloadedFlagsTest::recordedRowsReadAlikeInGridAndPdf()
{
    openRequest("24003"); // recorded: HBsAg 0.35 / 1.00, Anti-HBs 125.60 / 10.00 flagged H, HBeAg 0.21 / 1.00
    auto *grid = child<FlexGrid>("msfgRequest");
    const QList<RowFlag> expected{
        {QStringLiteral("HBsAg (Hepatitis B Surface Antigen)"), QStringLiteral("NR"), colourOf(Tone::Normal)},
        {QStringLiteral("Anti-HBs"), QStringLiteral("R, H"), colourOf(Tone::Critical)},
        {QStringLiteral("HBeAg"), QStringLiteral("NR"), colourOf(Tone::Normal)},
    };
    QCOMPARE(rowFlags(*grid), expected);
    for (int r = 1; r < grid->rows(); ++r)
        QVERIFY2(badgeDrawn(*grid, r), qPrintable(QStringLiteral("row %1").arg(r)));

    const QString pdf = exportedPdfText();
    for (const RowFlag &row : expected) {
        const QString line = pdfLine(pdf, row.examName);
        QVERIFY2(lineShowsLetters(line, row.letters), qPrintable(row.examName + QStringLiteral(": ") + line));
    }
    QVERIFY2(pdf.contains(QStringLiteral("Flags: NR non-reactive (below the cut-off value)")), qPrintable(pdf));
    QVERIFY(pdf.contains(QStringLiteral("R reactive (at or above the cut-off value)")));
    QVERIFY(pdf.contains(QStringLiteral("H high")));
}

void frmDownloadedFlagsTest::typedValueChangesItsRowsLetters_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QColor>("colour");
    // HBSAG's cut-off is 1.00, its analyser value 0.47: a value that reads
    // reactive is marked as read otherwise by the analyser.
    QTest::addRow("at the cut-off") << "C" << "1.00" << "R, \u2260NR" << colourOf(Tone::Critical);
    QTest::addRow("below it") << "C" << "0.99" << "NR" << colourOf(Tone::Normal);
    QTest::addRow("comma under the C locale") << "C" << "1,5" << "" << QColor();
    QTest::addRow("comma under a German locale") << "de_DE" << "1,5" << "R, \u2260NR" << colourOf(Tone::Critical);
    QTest::addRow("dot under a German locale") << "de_DE" << "0.5" << "NR" << colourOf(Tone::Normal);
    QTest::addRow("a word") << "C" << "POS" << "" << QColor();
    QTest::addRow("n gives NULL") << "C" << "n" << "" << QColor();
}

void frmDownloadedFlagsTest::typedValueChangesItsRowsLetters()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, letters);
    QFETCH(QColor, colour);
    QLocale::setDefault(QLocale(locale));
    openRequest("24001");
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *reset = child<QPushButton>("cmdResetResult");
    QCOMPARE(rowFlags(*grid).size(), 3);
    for (const RowFlag &row : rowFlags(*grid))
        QCOMPARE(row.letters, QString()); // the exam list: nothing to read yet

    QTest::mouseClick(reset, Qt::LeftButton);
    // Taken over into the exams' own rows: HBSAG 0.47, AHCV 0.12, HIVAG
    // 0.30, each against 1.00.
    QCOMPARE(grid->textMatrix(1, 1), QStringLiteral("HBSAG"));
    for (const RowFlag &row : rowFlags(*grid)) {
        QCOMPARE(row.letters, QStringLiteral("NR"));
        QCOMPARE(row.colour, colourOf(Tone::Normal));
    }

    clickCell(grid, 1, Value);
    auto *editor = child<QLineEdit>("txtResult");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, typed);
    QCOMPARE(plain(grid->rowFlag(1)), letters);
    QCOMPARE(grid->rowFlagColour(1), colour);
    QCOMPARE(plain(grid->rowFlag(2)), QStringLiteral("NR"));
    QCOMPARE(plain(grid->rowFlag(3)), QStringLiteral("NR"));
    // Enter moves the editor on: the row left and the row it lies over now
    // both show their badges (the editor covers the VALUE cell only).
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(grid->row(), 2);
    QCOMPARE(badgeDrawn(*grid, 1), !letters.isEmpty());
    QVERIFY(badgeDrawn(*grid, 2));

    QTest::mouseClick(reset, Qt::LeftButton); // the undo empties the values, and the letters go
    for (const RowFlag &row : rowFlags(*grid))
        QCOMPARE(row.letters, QString());
}

void frmDownloadedFlagsTest::shortFormShowsTheAnalysersFlagInGridAndPdf()
{
    openRequest("24004"); // short form; sample 205 only through the sample search
    auto *grid = child<FlexGrid>("msfgRequest");
    m_driver->whenShown(QStringLiteral("frmSampleSearch"), [](QWidget *dialog) {
        auto *samples = control<FlexGrid>(*dialog, "msfgSampleNum");
        for (int r = 1; r < samples->rows(); ++r)
            if (samples->textMatrix(r, 0).trimmed() == QLatin1String("205")) {
                clickCell(samples, r, 0);
                return;
            }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    auto *box = child<QLineEdit>("txtSampleNum");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), QStringLiteral("205"));
    QTest::mouseClick(child<QPushButton>("cmdResetResult"), Qt::LeftButton);

    // b-hCG 1520.4 came flagged H; its cut-off value 5.00 stands in column 8,
    // but a short form reads no cut-off, in the grid as in its report.
    int row = -1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 1) == QLatin1String("BHCG"))
            row = r;
    QVERIFY(row > 0);
    QCOMPARE(grid->textMatrix(row, resultentry::RequestColumn::CutOff), QStringLiteral("5.00"));
    QCOMPARE(grid->rowFlag(row), QStringLiteral("H"));
    QCOMPARE(grid->rowFlagColour(row), colourOf(Tone::Abnormal));
    QVERIFY(badgeDrawn(*grid, row));

    auto *accession = child<QLineEdit>("txtAccNum");
    QTest::mouseClick(accession, Qt::LeftButton);
    QTest::keyClick(accession, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(accession, QStringLiteral("205"));
    QTest::keyClick(accession, Qt::Key_Tab);
    QVERIFY(m_window->Save_Entries());

    const QString pdf = exportedPdfText();
    const QString line = pdfLine(pdf, QStringLiteral("1520.4"));
    QVERIFY2(lineShowsLetters(line, QStringLiteral("H")), qPrintable(line));
    QVERIFY2(pdf.contains(QStringLiteral("Flags: H high")), qPrintable(pdf));
    QVERIFY(!pdf.contains(QStringLiteral("reactive")));
}

QTEST_MAIN(frmDownloadedFlagsTest)
#include "frmDownloadedFlagsTest.moc"
