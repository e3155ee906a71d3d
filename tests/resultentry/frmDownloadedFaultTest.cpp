// A failure at every kind of database call of a save of five rows (the
// logbook test and entry, each row's cut-off save, the hematology update and
// the commit), of
// the verification and of the export, each a real error of the laboratory:
// its own triggers, views and procedures failing on a marker the test sets,
// not a mock (LaboratoryFaults), on either engine. Each time nothing of the
// save is left (the tables compared before and after; no file in the fax
// folder), the failure's message is shown, the window stays usable, and the
// same work succeeds once the fault is gone.
#include "DemoWindow.h"

#include "LaboratoryFaults.h"
#include "ModalDriver.h"
#include "PdfText.h"
#include "component/PatientContext.h"
#include "component/SessionState.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "reporting/ReportProcedures.h"
#include "resultentry/RequestRow.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tessaly;
using resultentry::frmDownloaded;
namespace RequestColumn = resultentry::RequestColumn;
using tessaly::testing::control;
using widgets::FlexGrid;
using widgets::MessageRequest;

namespace {

constexpr int Rows = 5;

} // namespace

class frmDownloadedFaultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyCallOfASaveFailsWholeAndTheSaveThenLands();
    void everyCallOfAVerificationFailsWithNothingRecorded();
    void everyCallOfAnExportFailsWithNoFileLeft();

private:
    // Each attempt saves under a request of its own: a save writes only the
    // window's request, whatever request a row carries.
    QString requestOf(int attempt) const { return QStringLiteral("F%1-1").arg(attempt); }
    void fillRows(int attempt);
    QStringList tables() const;
    // Through the window's own connection, which would see what a failed
    // save left in a transaction still open.
    db::Recordset query(const QString &sql) const { return m_lab->conn().execute(sql, {}); }
    int countOf(const char *table, int attempt) const;

    std::unique_ptr<tessaly::testing::DemoLaboratory> m_lab;
    std::unique_ptr<tessaly::testing::LaboratoryFaults> m_faults;
    std::unique_ptr<widgets::ScopedMessageAnswerer> m_answerer;
    std::unique_ptr<frmDownloaded> m_window;
    QList<MessageRequest> m_messages;
};

void frmDownloadedFaultTest::init()
{
    m_messages.clear();
    m_answerer = std::make_unique<widgets::ScopedMessageAnswerer>([this](const MessageRequest &request) {
        m_messages << request;
        return request.defaultAnswer();
    });
    m_lab = std::make_unique<tessaly::testing::DemoLaboratory>();
    m_faults = std::make_unique<tessaly::testing::LaboratoryFaults>(*m_lab);
    tessaly::testing::setDemoRequest(tessaly::testing::ExamList);
    m_window = tessaly::testing::openDemoWindow();
}

void frmDownloadedFaultTest::cleanup()
{
    m_window.reset();
    m_answerer.reset();
    m_faults.reset();
    m_lab.reset();
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

// Five rows of a cut-off form of the attempt's request, on the worklist's
// sample 101.
void frmDownloadedFaultTest::fillRows(int attempt)
{
    component::SessionState::current().RequestNum = requestOf(attempt);
    auto *grid = control<FlexGrid>(*m_window, "msfgRequest");
    grid->setRows(Rows + 1);
    for (int r = 1; r <= Rows; ++r) {
        grid->setTextMatrix(r, RequestColumn::ItemId, QStringLiteral("HBSAG"));
        grid->setTextMatrix(r, RequestColumn::Name, QStringLiteral("HBsAg"));
        grid->setTextMatrix(r, RequestColumn::Value, QStringLiteral("0.%1").arg(r));
        grid->setTextMatrix(r, RequestColumn::Result, QStringLiteral("NON-REACTIVE"));
        grid->setTextMatrix(r, RequestColumn::RequestNum, requestOf(attempt));
        grid->setTextMatrix(r, RequestColumn::CutOff, QStringLiteral("1.00"));
    }
    control<QLineEdit>(*m_window, "txtSampleNum")->setText(QStringLiteral("101"));
    control<QLineEdit>(*m_window, "txtAccNum")->setText(QStringLiteral("ACC-%1").arg(attempt));
}

// Every row of the tables a save or a verification writes, as text.
QStringList frmDownloadedFaultTest::tables() const
{
    QStringList texts;
    for (const auto &[table, order] : {std::pair{"tbLabLogbook_real", "LogbookID"},
                                       std::pair{"tbLabResultCutOff", "RequestNum, RowNumber"},
                                       std::pair{"tbLabInstrumentDLHemaResult", "1"},
                                       std::pair{"tbLabResultVerification", "1"}}) {
        db::Recordset rows = query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                       .arg(m_faults->table(QLatin1String(table)), QLatin1String(order)));
        for (; !rows.eof(); rows.moveNext()) {
            QStringList row;
            for (int c = 0; c < rows.columnCount(); ++c)
                row << (rows.field(c).isNull() ? QStringLiteral("<null>") : rows.field(c).toText());
            texts << row.join(QLatin1Char('|'));
        }
    }
    return texts;
}

// Rows of the attempt's requests in a table.
int frmDownloadedFaultTest::countOf(const char *table, int attempt) const
{
    return int(query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RequestNum LIKE 'F%2-%'")
                         .arg(m_faults->table(QLatin1String(table)))
                         .arg(attempt))
                   .field(0)
                   .toInteger());
}

void frmDownloadedFaultTest::everyCallOfASaveFailsWholeAndTheSaveThenLands()
{
    // The logbook test and entry of the first row, the cut-off save of each
    // row in turn, the hematology update, then the commit that ends them.
    QList<QPair<int, QString>> faults{{1, QStringLiteral("test")}, {1, QStringLiteral("entry")}};
    for (int r = 1; r <= Rows; ++r)
        faults.append({r, QStringLiteral("cutoff")});
    faults.append({1, QStringLiteral("hema")});
    faults.append({Rows, QStringLiteral("commit")});

    auto *save = control<QToolButton>(*m_window, "cmdSave");
    int call = 0;
    for (const auto &[r, kind] : faults) {
        ++call;
        fillRows(call);
        const QString request = requestOf(call);
        m_faults->arm(kind, kind == QLatin1String("cutoff") ? QStringLiteral("%1#%2").arg(request).arg(r) : request);
        const QStringList before = tables();
        m_messages.clear();
        QVERIFY2(save->isEnabled(), qPrintable(QStringLiteral("call %1").arg(call)));
        QTest::mouseClick(save, Qt::LeftButton);

        QCOMPARE(m_messages.size(), 1);
        const QString text = m_messages.first().text;
        // The laboratory's own message.
        QVERIFY2(text.startsWith(QStringLiteral("Data was not saved! Error: [")) && text.contains(m_faults->told(kind)),
                 qPrintable(QStringLiteral("call %1: %2").arg(call).arg(text)));
        QCOMPARE(m_messages.first().style, 16);
        QCOMPARE(tables(), before);
        QVERIFY2(save->isEnabled(), "the window stays usable after the failure");

        // The fault gone, the same save lands whole.
        m_faults->clear();
        m_messages.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.isEmpty() ? QString() : m_messages.first().text));
        QCOMPARE(countOf("tbLabLogbook_real", call), 1);
        QCOMPARE(countOf("tbLabResultCutOff", call), Rows);
        // A save leaves Save disabled; the next attempt is a new window's.
        m_window.reset();
        m_window = tessaly::testing::openDemoWindow();
        save = control<QToolButton>(*m_window, "cmdSave");
    }
    QCOMPARE(call, Rows + 4);
}

void frmDownloadedFaultTest::everyCallOfAVerificationFailsWithNothingRecorded()
{
    // The verification reads the logbook, then records itself: 24002 is logged.
    auto &session = component::SessionState::current();
    session.RequestNum = QStringLiteral("24002");
    session.SupervisorId = QStringLiteral("SUP01");
    // The logbook read fails while a request that is never logged is marked.
    const struct
    {
        const char *kind;
        const char *request;
    } faults[] = {{"test", "24002-never-logged"}, {"verify", "24002"}};
    for (const auto &fault : faults) {
        m_faults->arm(QString::fromLatin1(fault.kind), QString::fromLatin1(fault.request));
        const QStringList before = tables();
        QString failure;
        try {
            reporting::Verify_AndExport(m_window.get());
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        QVERIFY2(failure.contains(m_faults->told(QString::fromLatin1(fault.kind))),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(fault.kind), failure)));
        QCOMPARE(tables(), before);
    }
    m_faults->clear();
    QVERIFY(reporting::Verify_AndExport(m_window.get()));
    QCOMPARE(query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RequestNum = '24002'")
                       .arg(m_faults->table(QStringLiteral("tbLabResultVerification"))))
                 .field(0)
                 .toInteger(),
             qint64(1));
}

void frmDownloadedFaultTest::everyCallOfAnExportFailsWithNoFileLeft()
{
    // 24002 is marked for e-mail; its export reads the patient, then the results.
    auto &session = component::SessionState::current();
    session.RequestNum = QStringLiteral("24002");
    component::clsLISResultEntry::readHospitalHeader();
    component::Load_PatientContext(session.RequestNum);
    reporting::Load_DeliveryFlags();
    QVERIFY(session.EmailResult);
    const QDir fax(m_lab->faxFolder());
    const auto filesInFax = [&fax] { return fax.entryList(QDir::Files | QDir::Hidden | QDir::System); };
    auto *save = control<QToolButton>(*m_window, "cmdSave");
    for (const char *kind : {"patient", "report"}) {
        m_faults->arm(QString::fromLatin1(kind), session.RequestNum);
        m_messages.clear();
        reporting::Export_Report(m_window.get());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().text.contains(m_faults->told(QString::fromLatin1(kind))),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kind), m_messages.first().text)));
        QCOMPARE(m_messages.first().style, 16);
        QCOMPARE(filesInFax(), QStringList());
        QVERIFY2(save->isEnabled() && m_window->isVisible(), "the window stays usable after the failure");
    }
    m_faults->clear();
    m_messages.clear();
    reporting::Export_Report(m_window.get());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().text.startsWith(QStringLiteral("Result is now ready for Email.")),
             qPrintable(m_messages.first().text));
    QCOMPARE(filesInFax(), QStringList{QStringLiteral("24002.pdf")});
    QVERIFY(tessaly::testing::pdfText(fax.filePath(QStringLiteral("24002.pdf"))).contains(QStringLiteral("24002")));
}

QTEST_MAIN(frmDownloadedFaultTest)
#include "frmDownloadedFaultTest.moc"
