// A value and its result never say different things: on the cut-off form of
// demo request 24001 (each exam against 1.00) the RESULT of a row is the
// reading of its VALUE, through typing, the take-over and its undo; F4 and F5
// set the result and keep the number; a value that reads otherwise than the
// analyser's is asked about at save; and what is saved is what the exported
// report prints, read back with pdftotext. Keys and clicks on the real
// window; a demo laboratory per test, on either engine.
#include "DemoWindow.h"
#include "ModalDriver.h"
#include "PdfText.h"
#include "component/PatientContext.h"
#include "component/SessionState.h"
#include "component/clsLISResultEntry.h"
#include "resultentry/RequestRow.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"

#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
using tessaly::testing::clickCell;
using tessaly::testing::control;
using widgets::FlexGrid;
using widgets::MessageRequest;

namespace Column = resultentry::RequestColumn;

namespace {

const QString HBsAg = QStringLiteral("HBsAg (Hepatitis B Surface Antigen)");
const QString QuestionTitle = QStringLiteral("Analyser Reading Differs");

QString plain(QString text) { return text.replace(QChar(0x00a0), QLatin1Char(' ')); }

} // namespace

class frmDownloadedResultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void retypedValueIsSavedAndPrintedWithItsReading();
    void takeOverAndUndoKeepResultsInStep();
    void wordKeysSetTheResultAndKeepTheNumber_data();
    void wordKeysSetTheResultAndKeepTheNumber();
    void wordKeyWithoutAValueIsTheResult();
    void recordedValueTypedOverFollowsIt();

private:
    void openRequest(const char *requestNum);
    int rowOf(const char *itemId) const;
    void typeValue(int row, const QString &value);
    void takeOver();
    struct Saved
    {
        QString value;
        QString result;
        bool operator==(const Saved &) const = default;
    };
    QMap<QString, Saved> savedRows(const char *requestNum);
    int count(const QString &sql);
    QString exportedPdfText();
    QList<MessageRequest> questions() const;

    template<class W>
    W *child(const char *name) const
    {
        return control<W>(*m_window, name);
    }

    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<frmDownloaded> m_window;
    QList<MessageRequest> m_messages;
    int m_questionAnswer = widgets::MessageAnswer::No;
};

void frmDownloadedResultsTest::init()
{
    m_messages.clear();
    m_questionAnswer = widgets::MessageAnswer::No;
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.title == QuestionTitle ? m_questionAnswer : request.defaultAnswer();
    });
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
}

void frmDownloadedResultsTest::cleanup()
{
    m_window.reset();
    m_answerer.reset();
    m_lab.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

// As Show_ResultEntry opens a request: header, logon and context loaded.
void frmDownloadedResultsTest::openRequest(const char *requestNum)
{
    auto &session = component::SessionState::current();
    session.RequestNum = QString::fromLatin1(requestNum);
    session.EmployeeCode = QStringLiteral("MT001");
    session.EmployeeName = QStringLiteral("JOANA SILVA, RMT");
    component::clsLISResultEntry::readHospitalHeader();
    component::clsLISResultEntry::readReportLogon();
    component::Load_PatientContext(session.RequestNum);
    m_window = tessaly::testing::openDemoWindow();
    child<QLineEdit>("txtAccNum")->setText(QStringLiteral("ACC-5"));
}

// The grid row of an exam, wherever the fill or the take-over put it.
int frmDownloadedResultsTest::rowOf(const char *itemId) const
{
    auto *grid = child<FlexGrid>("msfgRequest");
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, Column::ItemId).trimmed() == QLatin1String(itemId))
            return r;
    return -1;
}

void frmDownloadedResultsTest::typeValue(int row, const QString &value)
{
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *editor = child<QLineEdit>("txtResult");
    clickCell(grid, row, Column::Value);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, value);
}

void frmDownloadedResultsTest::takeOver()
{
    QTest::mouseClick(child<QPushButton>("cmdResetResult"), Qt::LeftButton);
}

QMap<QString, frmDownloadedResultsTest::Saved> frmDownloadedResultsTest::savedRows(const char *requestNum)
{
    QMap<QString, Saved> rows;
    db::Recordset saved = m_lab->query(
        QStringLiteral("SELECT ItemID, PatientValue, result FROM tbLabResultCutOff WHERE RequestNum = ?"), {requestNum});
    for (; !saved.eof(); saved.moveNext())
        rows.insert(saved.field(QStringLiteral("ItemID")).toText(),
                    {saved.field(QStringLiteral("PatientValue")).toText(), saved.field(QStringLiteral("result")).toText()});
    return rows;
}

int frmDownloadedResultsTest::count(const QString &sql)
{
    return int(m_lab->query(sql).field(0).toInteger());
}

// The report as the verified run exports it for fax, read back.
QString frmDownloadedResultsTest::exportedPdfText()
{
    auto &session = component::SessionState::current();
    session.FaxResult = true;
    session.EmailResult = false;
    m_window->Export_Report();
    const QString path = QDir(m_lab->faxFolder()).filePath(session.RequestNum.trimmed() + QStringLiteral(".pdf"));
    return plain(tessaly::testing::pdfText(path));
}

QList<MessageRequest> frmDownloadedResultsTest::questions() const
{
    QList<MessageRequest> found;
    for (const MessageRequest &m : m_messages)
        if (m.title == QuestionTitle)
            found << m;
    return found;
}

// The report's line of an exam: value, cut-off value, result and flag, each
// in its own column.
static bool reportLineReads(const QString &pdf, const QString &exam, const QString &value, const QString &result,
                            const QString &flag)
{
    const QRegularExpression columns(QStringLiteral("\\s%1\\s{2,}1\\.00\\s{2,}%2\\s{2,}%3\\s{2,}S/CO")
                                         .arg(QRegularExpression::escape(value), QRegularExpression::escape(result),
                                              QRegularExpression::escape(flag)));
    for (const QString &line : pdf.split(QLatin1Char('\n')))
        if (line.contains(exam))
            return columns.match(line).hasMatch();
    return false;
}

void frmDownloadedResultsTest::retypedValueIsSavedAndPrintedWithItsReading()
{
    openRequest("24001");
    auto *grid = child<FlexGrid>("msfgRequest");
    takeOver();
    const int row = rowOf("HBSAG");
    QVERIFY(row > 0);
    QCOMPARE(grid->textMatrix(row, Column::Value), QStringLiteral("0.47"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));

    // 1.48 typed over the analyser's 0.47: the result follows each keystroke.
    typeValue(row, QStringLiteral("0.9"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));
    typeValue(row, QStringLiteral("1.48"));
    QCOMPARE(grid->textMatrix(row, Column::Value), QStringLiteral("1.48"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("REACTIVE"));
    // The row reads reactive; the analyser's own value does not, and the row says so.
    QCOMPARE(plain(grid->rowFlag(row)), QStringLiteral("R, \u2260NR"));

    // No to the question: nothing is written, the window and the values stay.
    auto *save = child<QToolButton>("cmdSave");
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(questions().size(), 1);
    const MessageRequest question = questions().first();
    QCOMPARE(question.style, 292);
    for (const QString &part : {HBsAg, QStringLiteral("1.48"), QStringLiteral("1.00"), QStringLiteral("0.47"),
                                QStringLiteral("reads NON-REACTIVE")})
        QVERIFY2(question.text.contains(part), qPrintable(question.text));
    QVERIFY2(!question.text.contains(QStringLiteral("Anti-HCV")), qPrintable(question.text)); // its value is the analyser's
    QCOMPARE(m_messages.size(), 1); // and no failure shown
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")), 0);
    QVERIFY(m_window->isVisible());
    QVERIFY(save->isEnabled());
    QCOMPARE(grid->textMatrix(row, Column::Value), QStringLiteral("1.48"));

    // Yes: saved as it stands, value and result together.
    m_questionAnswer = widgets::MessageAnswer::Yes;
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(questions().size(), 2);
    QCOMPARE(m_messages.size(), 2);
    const QMap<QString, Saved> saved = savedRows("24001");
    QCOMPARE(saved.value(QStringLiteral("HBSAG")), (Saved{QStringLiteral("1.48"), QStringLiteral("REACTIVE")}));
    QCOMPARE(saved.value(QStringLiteral("AHCV")), (Saved{QStringLiteral("0.12"), QStringLiteral("NON-REACTIVE")}));
    QCOMPARE(saved.value(QStringLiteral("HIVAG")), (Saved{QStringLiteral("0.30"), QStringLiteral("NON-REACTIVE")}));

    // The faxed report prints the value beside its own reading and flag.
    const QString pdf = exportedPdfText();
    QVERIFY2(reportLineReads(pdf, HBsAg, QStringLiteral("1.48"), QStringLiteral("REACTIVE"), QStringLiteral("R")),
             qPrintable(pdf));
    QVERIFY2(reportLineReads(pdf, QStringLiteral("Anti-HCV"), QStringLiteral("0.12"), QStringLiteral("NON-REACTIVE"),
                             QStringLiteral("NR")),
             qPrintable(pdf));
    QVERIFY2(!pdf.contains(QStringLiteral("0.47")), qPrintable(pdf));
}

void frmDownloadedResultsTest::takeOverAndUndoKeepResultsInStep()
{
    openRequest("24001");
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *reset = child<QPushButton>("cmdResetResult");
    for (int r = 1; r < grid->rows(); ++r)
        QCOMPARE(grid->textMatrix(r, Column::Result), QString()); // the exam list: nothing yet

    takeOver();
    QCOMPARE(reset->text(), QStringLiteral("<< &Reset Result"));
    for (const char *item : {"HBSAG", "AHCV", "HIVAG"})
        QCOMPARE(grid->textMatrix(rowOf(item), Column::Result), QStringLiteral("NON-REACTIVE"));
    const int row = rowOf("AHCV");
    typeValue(row, QStringLiteral("1.00")); // at the cut-off
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("REACTIVE"));
    typeValue(row, QStringLiteral("0.99")); // just below it
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));
    typeValue(row, QStringLiteral("2"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("REACTIVE"));
    // N: not done, which reads as nothing; no reading stays for it.
    QTest::keyClick(child<QLineEdit>("txtResult"), Qt::Key_N, Qt::ShiftModifier);
    QCOMPARE(grid->textMatrix(row, Column::Value), QStringLiteral("NULL"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QString());
    typeValue(row, QStringLiteral("1.48"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("REACTIVE"));

    // The undo takes values and results back together.
    takeOver();
    QCOMPARE(reset->text(), QStringLiteral("Use &Result >>"));
    for (int r = 1; r < grid->rows(); ++r) {
        QCOMPARE(grid->textMatrix(r, Column::Value), QString());
        QCOMPARE(grid->textMatrix(r, Column::Result), QString());
        QCOMPARE(grid->rowFlag(r), QString());
    }
    // Taken over again: the analyser's values with their readings, no mark.
    takeOver();
    QCOMPARE(grid->textMatrix(rowOf("AHCV"), Column::Value), QStringLiteral("0.12"));
    QCOMPARE(grid->textMatrix(rowOf("AHCV"), Column::Result), QStringLiteral("NON-REACTIVE"));
    QCOMPARE(plain(grid->rowFlag(rowOf("AHCV"))), QStringLiteral("NR"));

    // Values on the same side of the cut-off as the analyser's ask nothing.
    typeValue(rowOf("HIVAG"), QStringLiteral("0.31"));
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
    QCOMPARE(savedRows("24001").value(QStringLiteral("HIVAG")),
             (Saved{QStringLiteral("0.31"), QStringLiteral("NON-REACTIVE")}));
}

void frmDownloadedResultsTest::wordKeysSetTheResultAndKeepTheNumber_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result"); // empty: refused, the reading stays
    // HBSAG taken over as 0.47 against 1.00: non-reactive.
    QTest::addRow("F5 agrees") << int(Qt::Key_F5) << "NON-REACTIVE";
    QTest::addRow("F4 contradicts") << int(Qt::Key_F4) << "";
    QTest::addRow("F2 contradicts") << int(Qt::Key_F2) << "";
}

void frmDownloadedResultsTest::wordKeysSetTheResultAndKeepTheNumber()
{
    QFETCH(int, key);
    QFETCH(QString, result);
    openRequest("24001");
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *editor = child<QLineEdit>("txtResult");
    takeOver();
    const int row = rowOf("HBSAG");
    clickCell(grid, row, Column::Value);
    QTest::keyClick(editor, Qt::Key(key));
    // The number stays in the box and its cell.
    QCOMPARE(editor->text(), QStringLiteral("0.47"));
    QCOMPARE(grid->textMatrix(row, Column::Value), QStringLiteral("0.47"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));
    if (result.isEmpty()) {
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().style, 48);
        for (const QString &part : {HBsAg, QStringLiteral("0.47"), QStringLiteral("1.00"), QStringLiteral("NON-REACTIVE")})
            QVERIFY2(m_messages.first().text.contains(part), qPrintable(m_messages.first().text));
    } else {
        QVERIFY(m_messages.isEmpty());
    }
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(savedRows("24001").value(QStringLiteral("HBSAG")),
             (Saved{QStringLiteral("0.47"), QStringLiteral("NON-REACTIVE")}));
}

void frmDownloadedResultsTest::wordKeyWithoutAValueIsTheResult()
{
    openRequest("24001"); // the exam list: no value, no cut-off value yet
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *editor = child<QLineEdit>("txtResult");
    const int row = rowOf("AHCV");
    clickCell(grid, row, Column::Value);
    QTest::keyClick(editor, Qt::Key_F4);
    QCOMPARE(editor->text(), QString());
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("REACTIVE"));
    QTest::keyClick(editor, Qt::Key_F5); // a second word replaces the first
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));
    // Moving on and back loads the cell without changing it: the result stays.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(grid->row(), row);
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
    QCOMPARE(savedRows("24001").value(QStringLiteral("AHCV")), (Saved{QString(), QStringLiteral("NON-REACTIVE")}));
}

void frmDownloadedResultsTest::recordedValueTypedOverFollowsIt()
{
    openRequest("24002"); // recorded: HBsAg 0.42 and Anti-HCV 0.08, NON-REACTIVE against 1.00
    auto *grid = child<FlexGrid>("msfgRequest");
    const int row = rowOf("HBSAG");
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("NON-REACTIVE"));
    typeValue(row, QStringLiteral("1.00"));
    QCOMPARE(grid->textMatrix(row, Column::Result), QStringLiteral("REACTIVE"));
    QCOMPARE(plain(grid->rowFlag(row)), QStringLiteral("R")); // no analyser value to hold it against
    QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
    QVERIFY2(m_messages.isEmpty(), m_messages.isEmpty() ? "" : qPrintable(m_messages.first().text));
    QCOMPARE(savedRows("24002").value(QStringLiteral("HBSAG")),
             (Saved{QStringLiteral("1.00"), QStringLiteral("REACTIVE")}));
    const QString pdf = exportedPdfText();
    QVERIFY2(reportLineReads(pdf, HBsAg, QStringLiteral("1.00"), QStringLiteral("REACTIVE"), QStringLiteral("R")),
             qPrintable(pdf));
}

QTEST_MAIN(frmDownloadedResultsTest)
#include "frmDownloadedResultsTest.moc"
