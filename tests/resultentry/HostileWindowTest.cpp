// The table of hostile values typed into the result-entry window as people
// enter them: key by key where every character can be typed, pasted from the
// clipboard where it cannot (NUL, control and direction characters, 10,000
// characters). Each reaches the laboratory as the box holds it, or the save
// is refused with a message naming what was wrong; on the embedded
// laboratory the statements run are the very ones a plain value runs.
#include "DemoWindow.h"
#include "HostileValues.h"
#include "ModalDriver.h"
#include "StatementTrace.h"

#include "component/PatientContext.h"
#include "component/SessionState.h"
#include "database/Connection.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/RemarksBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStringView>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
using tessaly::testing::control;
using widgets::FlexGrid;
using widgets::MessageRequest;

namespace {

// The limits of the boxes as the window lays them out.
constexpr int SampleNumLength = 50;
constexpr int AccessionLength = 15;
constexpr int ResultLength = 50;
constexpr int ReasonLength = 200;
// The remarks box holds at most 4,000 characters (README, the laboratory's
// longest text); a longer paste keeps its beginning and says so.
constexpr int RemarksLength = 4000;

const QString PlantedSample = QStringLiteral("9001");

// Types the value key by key when a person could, otherwise pastes it with
// Ctrl+V. Characters beyond ASCII arrive as a keyboard with that layout
// sends them: text with no key code of its own, a whole character at a time.
void enter(QWidget *box, const QString &value, bool mayType = true)
{
    if (mayType && tessaly::testing::typeable(value) && value.size() <= 200) {
        for (const char32_t c : QStringView(value).toUcs4()) {
            if (c < 128) {
                QTest::keyClick(box, char(c));
                continue;
            }
            const QString text = QString::fromUcs4(&c, 1);
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, text, Qt::NoModifier);
        }
        return;
    }
    QGuiApplication::clipboard()->setText(value);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// The remarks box is a multi-line box: a line break, however it came (CR LF
// from another system's clipboard, CR, LF), is one line break, kept as LF.
QString remarksTyped(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return value;
}

QString remarksKeeps(const QString &value) { return tessaly::testing::boxKeeps(remarksTyped(value), RemarksLength); }

QString shown(const QString &value) { return value.size() > 60 ? value.left(60) + QStringLiteral("...") : value; }

} // namespace

class HostileWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchTextFindsItLiterally_data();
    void searchTextFindsItLiterally();
    void typedEntriesReachTheLaboratory_data();
    void typedEntriesReachTheLaboratory();
    void amendmentReasonReachesTheTrail_data();
    void amendmentReasonReachesTheTrail();

private:
    using Scenario = void (HostileWindowTest::*)(const QString &, QSet<QString> &);
    void search(const QString &value, QSet<QString> &statements);
    void enterAndSave(const QString &value, QSet<QString> &statements);
    void runAgainstPlain(Scenario scenario, QSet<QString> &baseline);
    void plantSample(const QString &sampleNum, const QString &patientName);
    bool refusedByTheEngine(const QString &value) const { return m_lab->onServer() && value.contains(QChar(0)); }
    qint64 count(const QString &sql, const QList<db::Value> &values = {}) const
    {
        return m_lab->query(sql, values).field(0).toInteger();
    }
    template<class W>
    W *child(const char *name) const
    {
        return control<W>(*m_window, name);
    }
    void addValues();
    void freshLaboratory();

    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<frmDownloaded> m_window;
    std::unique_ptr<tessaly::testing::ModalDriver> m_driver;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    QList<MessageRequest> m_messages;
    QSet<QString> m_searchBaseline;
    QSet<QString> m_saveBaseline;
};

void HostileWindowTest::initTestCase()
{
    // Before any laboratory is opened, so that every connection is traced.
    tessaly::testing::StatementTrace::install();
}

void HostileWindowTest::init()
{
    m_messages.clear();
    m_driver = std::make_unique<tessaly::testing::ModalDriver>();
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.defaultAnswer();
    });
    freshLaboratory();
}

void HostileWindowTest::cleanup()
{
    m_driver.reset();
    m_window.reset();
    m_answerer.reset();
    m_lab.reset();
    QGuiApplication::clipboard()->clear();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

void HostileWindowTest::freshLaboratory()
{
    m_window.reset();
    m_lab.reset();
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
    tessaly::testing::setDemoRequest(tessaly::testing::ExamList);
}

void HostileWindowTest::addValues()
{
    QTest::addColumn<QString>("value");
    for (const auto &hostile : tessaly::testing::hostileValues())
        QTest::newRow(hostile.name) << hostile.value;
}

// A hematology run of today on the settings' analyser.
void HostileWindowTest::plantSample(const QString &sampleNum, const QString &patientName)
{
    m_lab->query(QStringLiteral("INSERT INTO tbLabInstrumentDLHemaResult (InstrumentID, refnum, SampleNum, Resultdate, "
                                "PatientName) VALUES (?, 'R-HOSTILE', ?, ?, ?)"),
                 {tessaly::testing::LaboratoryFixture::Analyser, sampleNum,
                  db::Value(QDateTime(QDate::currentDate(), QTime(9, 0))), patientName});
}

// The statements of a plain value's run of the same scenario, on a
// laboratory of its own, then a fresh laboratory for the hostile run.
void HostileWindowTest::runAgainstPlain(Scenario scenario, QSet<QString> &baseline)
{
    if (!baseline.isEmpty() || m_lab->onServer())
        return;
    (this->*scenario)(QStringLiteral("PLAIN VALUE 7"), baseline);
    QVERIFY2(!baseline.isEmpty(), "the plain run ran no statement");
    m_messages.clear();
    freshLaboratory();
}

// ------------------------------------------------------------------ search

void HostileWindowTest::searchTextFindsItLiterally_data() { addValues(); }

// Typed into the sample number box, Enter searches for it: the search lists
// the one sample whose patient name holds the text as typed, not the others
// that LIKE wildcards or a broken quote would bring in.
void HostileWindowTest::searchTextFindsItLiterally()
{
    QFETCH(QString, value);
    runAgainstPlain(&HostileWindowTest::search, m_searchBaseline);
    if (QTest::currentTestFailed())
        return;
    QSet<QString> statements;
    search(value, statements);
    if (QTest::currentTestFailed() || m_lab->onServer())
        return;
    QCOMPARE(statements, m_searchBaseline);
}

void HostileWindowTest::search(const QString &value, QSet<QString> &statements)
{
    const QString patient = QStringLiteral("P ") + value + QStringLiteral(" Z");
    if (!refusedByTheEngine(value))
        plantSample(PlantedSample, patient);
    m_window = tessaly::testing::openDemoWindow();
    auto *box = child<QLineEdit>("txtSampleNum");
    box->setFocus();
    box->selectAll();
    enter(box, value);
    const QString typed = tessaly::testing::boxKeeps(value, SampleNumLength);
    QCOMPARE(box->text(), typed);

    QStringList listed;
    m_driver->whenShown(QStringLiteral("frmSampleSearch"), [&listed](QWidget *dialog) {
        auto *grid = control<FlexGrid>(*dialog, "msfgSampleNum");
        for (int r = 1; r < grid->rows(); ++r)
            listed << grid->textMatrix(r, 0);
        if (listed == QStringList{PlantedSample}) {
            // Another patient's sample is offered to nobody: the user moves to it.
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(dialog, Qt::Key_Return);
        } else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    {
        const tessaly::testing::StatementTrace trace;
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        statements = trace.texts();
    }

    if (refusedByTheEngine(value)) {
        QVERIFY(!m_driver->acted());
        // The failed search is shown, then the lookup asks, as after any
        // search that gave no sample back, whether to type the results.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages.first().text.contains(QStringLiteral("0x00")), qPrintable(m_messages.first().text));
        QVERIFY(m_messages.at(1).text.startsWith(QStringLiteral("Sample not found.")));
        QVERIFY(box->text().isEmpty());
        return;
    }
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    QVERIFY(m_driver->acted());
    QCOMPARE(listed, QStringList{PlantedSample});
    QCOMPARE(box->text(), PlantedSample);
    QCOMPARE(child<QLineEdit>("txtPName")->text(), patient);
    for (const QString &statement : std::as_const(statements))
        QVERIFY2(value.size() < 4 || !statement.contains(typed), qPrintable(statement));
}

// ------------------------------------------------------------------ save

void HostileWindowTest::typedEntriesReachTheLaboratory_data() { addValues(); }

// The sample number, the accession number, the remarks and a result, typed
// and saved: the laboratory holds what the boxes held.
void HostileWindowTest::typedEntriesReachTheLaboratory()
{
    QFETCH(QString, value);
    runAgainstPlain(&HostileWindowTest::enterAndSave, m_saveBaseline);
    if (QTest::currentTestFailed())
        return;
    QSet<QString> statements;
    enterAndSave(value, statements);
    if (QTest::currentTestFailed() || m_lab->onServer())
        return;
    QCOMPARE(statements, m_saveBaseline);
}

void HostileWindowTest::enterAndSave(const QString &value, QSet<QString> &statements)
{
    const QString sampleNum = tessaly::testing::boxKeeps(value, SampleNumLength);
    const QString accession = tessaly::testing::boxKeeps(value, AccessionLength);
    const QString result = tessaly::testing::boxKeeps(value, ResultLength);
    const QString remarks = remarksKeeps(value);
    // The save marks the hematology runs of the sample number as it was typed,
    // blanks around it aside.
    if (!refusedByTheEngine(value))
        plantSample(sampleNum.trimmed(), QStringLiteral("HOSTILE SAMPLE"));
    const int tables = m_lab->tableCount();

    m_window = tessaly::testing::openDemoWindow();
    auto *sampleBox = child<QLineEdit>("txtSampleNum");
    sampleBox->setFocus();
    sampleBox->selectAll();
    enter(sampleBox, value);
    QCOMPARE(sampleBox->text(), sampleNum);

    auto *accessionBox = child<QLineEdit>("txtAccNum");
    QTest::mouseClick(accessionBox, Qt::LeftButton);
    enter(accessionBox, value);
    QCOMPARE(accessionBox->text(), accession);

    auto *remarksBox = child<widgets::RemarksBox>("txtRemarks");
    QTest::mouseClick(remarksBox->viewport(), Qt::LeftButton);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    enter(remarksBox, value);
    QCOMPARE(remarksBox->text(), remarks);
    if (remarksTyped(value).size() > RemarksLength) {
        // Cut to fit: the box said so, naming its limit.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().text.startsWith(QStringLiteral("The remarks hold at most 4,000 characters")),
                 qPrintable(m_messages.first().text));
        m_messages.clear();
    }

    // The result editor turns a typed N into NULL, so results are pasted.
    auto *grid = child<FlexGrid>("msfgRequest");
    auto *editor = child<QLineEdit>("txtResult");
    tessaly::testing::clickCell(grid, 1, 3);
    enter(editor, value, false);
    QCOMPARE(editor->text(), result);
    QCOMPARE(grid->textMatrix(1, 3), result);

    {
        const tessaly::testing::StatementTrace trace;
        QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
        statements = trace.texts();
    }
    QCOMPARE(m_lab->tableCount(), tables);

    if (refusedByTheEngine(value)) {
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().text.contains(QStringLiteral("0x00")), qPrintable(m_messages.first().text));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001'")), 0);
        return;
    }
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    db::Recordset logbook =
        m_lab->query(QStringLiteral("SELECT AccessionNum FROM tbLabLogbook WHERE RequestNum = '24001'"));
    QCOMPARE(logbook.recordCount(), 1);
    QCOMPARE(logbook.field(0).toText(), accession);
    db::Recordset saved = m_lab->query(QStringLiteral(
        "SELECT PatientValue, Remarks, AccessionNum FROM tbLabResultCutOff WHERE RequestNum = '24001' AND RowNumber = 1"));
    QCOMPARE(saved.recordCount(), 1);
    QCOMPARE(saved.field(0).toText(), result);
    QCOMPARE(saved.field(1).toText(), remarks);
    QCOMPARE(saved.field(2).toText(), accession);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabInstrumentDLHemaResult WHERE SampleNum = ? AND "
                                  "RequestNum = '24001'"),
                   {sampleNum.trimmed()}),
             qint64(1));
    // No other sample was taken for the request.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabInstrumentDLHemaResult WHERE RequestNum = '24001'")),
             qint64(1));
    for (const QString &statement : std::as_const(statements))
        QVERIFY2(value.size() < 4 || !statement.contains(accession), qPrintable(shown(statement)));
}

// ------------------------------------------------------- amendment reason

void HostileWindowTest::amendmentReasonReachesTheTrail_data() { addValues(); }

// The reason of an amendment of the verified 24003, typed into its question:
// the change trail holds it as the box held it, blanks around it aside; a
// reason of nothing but blanks cannot be given, and the save writes nothing.
void HostileWindowTest::amendmentReasonReachesTheTrail()
{
    QFETCH(QString, value);
    auto &session = component::SessionState::current();
    session.RequestNum = QStringLiteral("24003");
    session.EditMode = true;
    component::Load_PatientContext(session.RequestNum);
    m_window = tessaly::testing::openDemoWindow();
    tessaly::testing::clickCell(child<FlexGrid>("msfgRequest"), 1, 3);
    auto *editor = child<QLineEdit>("txtResult");
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1.35"));

    const QString reason = tessaly::testing::boxKeeps(value, ReasonLength).trimmed();
    QString held;
    bool okEnabled = false;
    m_driver->whenShown(QStringLiteral("frmAmendmentReason"), [&](QWidget *dialog) {
        auto *box = control<QLineEdit>(*dialog, "txtReason");
        enter(box, value);
        held = box->text();
        auto *ok = control<QPushButton>(*dialog, "cmdOK");
        okEnabled = ok->isEnabled();
        if (okEnabled)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QStringList statements;
    {
        const tessaly::testing::StatementTrace trace;
        QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton);
        statements = trace.texts().values();
    }
    QVERIFY(m_driver->acted());
    QCOMPARE(held, tessaly::testing::boxKeeps(value, ReasonLength));
    QCOMPARE(okEnabled, !reason.isEmpty());

    const qint64 verifications = count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultVerification WHERE RequestNum = '24003'"));
    if (reason.isEmpty() || refusedByTheEngine(value)) {
        if (refusedByTheEngine(value)) {
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.first().text.contains(QStringLiteral("0x00")), qPrintable(m_messages.first().text));
        }
        QCOMPARE(verifications, qint64(1));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultChange WHERE RequestNum = '24003'")), qint64(0));
        return;
    }
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    QCOMPARE(verifications, qint64(0));
    db::Recordset change =
        m_lab->query(QStringLiteral("SELECT Reason, EmployeeCode FROM tbLabResultChange WHERE RequestNum = '24003'"));
    QCOMPARE(change.recordCount(), 1);
    QCOMPARE(change.field(0).toText(), reason);
    QCOMPARE(change.field(1).toText(), QStringLiteral("MT001"));
    for (const QString &statement : std::as_const(statements))
        QVERIFY2(reason.size() < 4 || !statement.contains(reason), qPrintable(shown(statement)));
}

QTEST_MAIN(HostileWindowTest)
#include "HostileWindowTest.moc"
