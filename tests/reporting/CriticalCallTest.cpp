// Critical values and deliveries through the real viewer window on the demo
// laboratory, on both engines: a value beyond its exam's limit keeps the
// report from being verified until the technologist records the call in the
// record window (driven with keys and clicks); the record, the verification
// and the PDF read back tell the call; every e-mail hand-off, export failure
// and print is recorded per recipient with its outcome.
#include "FixedClock.h"
#include "ModalDriver.h"
#include "ReportFixture.h"
#include "ResultReportLab.h"

#include "component/ReportDelivery.h"
#include "component/SessionConnection.h"
#include "component/SessionState.h"
#include "reporting/ComponentFolder.h"
#include "reporting/Report.h"
#include "reporting/ReportProcedures.h"
#include "reporting/ResultReportRule.h"
#include "reporting/frmCriticalCall.h"
#include "reporting/frmReportViewer.h"
#include "widgets/MessageBoxService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tessaly;
using component::ReportDelivery;
using component::SessionState;
using reporting::frmCriticalCall;
using reporting::frmReportViewer;
using tessaly::testing::FixedClock;
using tessaly::testing::ModalDriver;
using tessaly::testing::ReportFixture;
using tessaly::testing::ResultReportLab;
using ::testing::HasSubstr;
using widgets::MessageBoxService;
using widgets::ScopedMessageAnswerer;

namespace {

SessionState &session() { return SessionState::current(); }

int answerOk(const widgets::MessageRequest &) { return widgets::MessageAnswer::Ok; }

// Looks the widget up by type and object name. EXPECT_NE is used because ASSERT needs a void
// function; a missing widget is reported by name and null is returned.
template<class W>
W *child(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class CriticalCalls : public ::testing::Test
{
protected:
    ResultReportLab lab;
    ScopedMessageAnswerer answers{answerOk};
    // Holds the time at 09:32, so the PDF's "at 09:32" and the time of a delivery attempt can be
    // compared exactly.
    FixedClock clock{QDateTime(QDate(2026, 12, 24), QTime(9, 32))};

    // Runs before each test, and so before a report is shown: the limit has to be stored by the
    // time the viewer looks for critical values. 0.42 is above 0.40 and therefore critical.
    void SetUp() override
    {
        // 24002's HBsAg 0.42 lies above this limit; its Anti-HCV has none.
        lab.exec(QStringLiteral("INSERT INTO tbLabExamLimit (ItemID, CriticalLow, CriticalHigh) VALUES "
                                "('HBSAG', NULL, 0.40)"));
    }

    // Binds the request number, so each statement passed in needs exactly one placeholder.
    int count(const QString &sql) { return lab.count(sql, {QStringLiteral("24002")}); }
    int verifications() { return count(QStringLiteral("SELECT count(*) FROM tbLabResultVerification WHERE RequestNum = ?")); }
    // A record without DateRecorded is one whose call is still to be made. The count is 1 once the
    // viewer is shown, 0 after recording, and still 1 after a cancel.
    int openRecords()
    {
        return count(QStringLiteral("SELECT count(*) FROM tbLabCriticalCall WHERE RequestNum = ? AND DateRecorded IS NULL"));
    }

    // A failed assertion leaves only this helper, so its callers carry on without a freshly opened
    // report.
    void openReport()
    {
        lab.openRequest(QStringLiteral("24002"));
        const auto choice = reporting::ResultReportRule::choose(session());
        ASSERT_TRUE(choice.has_value());
        reporting::Open_LabReport(reporting::ComponentFolder::filePath(choice->templateFile),
                                  QStringLiteral("LABORATORY"), choice->values);
    }

    // Verification has to be switched on before show(), since showing the report for verification
    // is what opens the critical call record.
    std::unique_ptr<frmReportViewer> openViewer()
    {
        openReport();
        auto viewer = std::make_unique<frmReportViewer>();
        viewer->setWithVerification(true);
        viewer->show();
        viewer->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
        return viewer;
    }

    // Reopens the report so that the text comes from what is stored now. simplified() turns line
    // breaks and runs of blanks into single spaces, so a sentence wrapped in the PDF can still be
    // matched whole.
    QString reportText()
    {
        openReport();
        const QString path = lab.filePath(QStringLiteral("report-24002.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(session().Report->renderPdf().pdf);
        file.close();
        return ReportFixture::pdfText(path).simplified();
    }

    // The attempts are expected oldest first; the tests below rely on that when they index them.
    QList<ReportDelivery::Attempt> deliveries()
    {
        return ReportDelivery::ofRequest(component::sessionConnection(), QStringLiteral("24002"));
    }
};

TEST_F(CriticalCalls, TheViewerAsksForTheCallRecordsItAndThenVerifiesAndThePdfTellsIt)
{
    auto viewer = openViewer();
    // Showing the report for verification opened the record.
    EXPECT_EQ(openRecords(), 1);
    // Filled in by the handler while the record window is up and checked after the click on Verify
    // has returned.
    bool stayedWhenIncomplete = false;
    QString incompleteMessage;
    ModalDriver driver;
    // Must be set up before the click on Verify: that click opens the modal record window and does
    // not return until the window is closed.
    driver.whenShown<frmCriticalCall>([&](frmCriticalCall *record) {
        // The first click comes with the fields still empty. The window must stay open and say
        // what it needs, and the same window is then completed.
        QTest::mouseClick(child<QAbstractButton>(record, "cmdRecord"), Qt::LeftButton);
        stayedWhenIncomplete = record->isVisible();
        if (!MessageBoxService::shown().isEmpty())
            incompleteMessage = MessageBoxService::shown().last().text;
        QTest::keyClicks(child<QLineEdit>(record, "txtCalledName"), QStringLiteral("DR. OMAR HADDAD"));
        QTest::keyClicks(child<QLineEdit>(record, "txtCalledNumber"), QStringLiteral("local 4417"));
        // Ends up as ReadBack 'Y' in the record and as "read back" in the PDF.
        QTest::mouseClick(child<QCheckBox>(record, "chkReadBack"), Qt::LeftButton);
        QTest::mouseClick(child<QAbstractButton>(record, "cmdRecord"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QAbstractButton>(viewer.get(), "cmdVerify"), Qt::LeftButton);
    // Without this, a record window that never appeared would show up only as confusing failures
    // in the checks below.
    ASSERT_TRUE(driver.acted());
    EXPECT_TRUE(stayedWhenIncomplete);
    EXPECT_THAT(incompleteMessage.toStdString(), HasSubstr("needs whom you told, the number you called"));
    EXPECT_EQ(openRecords(), 0);
    EXPECT_EQ(verifications(), 1);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbLabCriticalCall WHERE RequestNum = ? AND ReadBack = 'Y' "
                                   "AND RecordedBy = 'MT001' AND CalledNumber = 'local 4417'")),
              1);

    // The name, the time and the read-back come from the stored record, as the report was opened
    // again after the viewer closed.
    EXPECT_THAT(reportText().toStdString(),
                HasSubstr("Critical value telephoned to DR. OMAR HADDAD at 09:32 by JOANA SILVA, RMT, read back"));

    // 24002 goes by e-mail: the verification handed the PDF over, which is no delivery yet.
    const QList<ReportDelivery::Attempt> attempts = deliveries();
    ASSERT_EQ(attempts.size(), 1);
    EXPECT_EQ(attempts.first().channel, QStringLiteral("EMAIL"));
    EXPECT_EQ(attempts.first().recipient, QStringLiteral("DR. OMAR HADDAD <dr.haddad@clinic.example>"));
    EXPECT_EQ(attempts.first().outcome, QStringLiteral("HANDED OVER"));
    EXPECT_EQ(attempts.first().when, clock.moment());
    EXPECT_FALSE(ReportDelivery::isDelivered(attempts));
}

TEST_F(CriticalCalls, ACallNotRecordedRefusesTheVerificationAndLeavesTheViewerOpen)
{
    auto viewer = openViewer();
    ModalDriver driver;
    // Cancel closes the record window without recording a call, so the viewer must refuse to go
    // on.
    driver.whenShown<frmCriticalCall>(
        [](frmCriticalCall *record) { QTest::mouseClick(child<QAbstractButton>(record, "cmdCancel"), Qt::LeftButton); });
    // Uses Print where the test above uses Verify, as printing also verifies first and must ask
    // for the call.
    QTest::mouseClick(child<QAbstractButton>(viewer.get(), "cmdPrint"), Qt::LeftButton);
    ASSERT_TRUE(driver.acted());
    ASSERT_FALSE(MessageBoxService::shown().isEmpty());
    // Only HBsAg is named with its value, because the request's other exam has no limit.
    EXPECT_THAT(MessageBoxService::shown().last().text.toStdString(),
                HasSubstr("Request 24002 has a critical value nobody has been told of yet (HBsAg (Hepatitis B "
                          "Surface Antigen) 0.42)"));
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(verifications(), 0);
    EXPECT_EQ(openRecords(), 1);
    // The click on Print must not leave its wish behind in the session, or a later plain
    // verification could print as well.
    EXPECT_FALSE(session().PrintAfterVerify);
    EXPECT_TRUE(deliveries().isEmpty());
    viewer->close();
}

TEST_F(CriticalCalls, AFailedExportIsRecordedAsAFailureAndAWrittenOneAsHandedOver)
{
    openReport();
    // Sets the session's delivery flags for the opened request. The assertion after it makes sure
    // that the exports below are e-mail hand-offs.
    reporting::Load_DeliveryFlags();
    ASSERT_TRUE(session().EmailResult);
    // Kept so that the second export can go to the real folder after the first was sent to one
    // that does not exist.
    const QString folder = session().FaxPath;
    session().FaxPath = lab.filePath(QStringLiteral("no-such-folder"));
    // The failing export does not throw; its only trace checked here is the FAILED attempt.
    reporting::Export_Report();
    session().FaxPath = folder;
    reporting::Export_Report();
    const QList<ReportDelivery::Attempt> attempts = deliveries();
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts.at(0).outcome, QStringLiteral("FAILED"));
    EXPECT_THAT(attempts.at(0).detail.toStdString(), HasSubstr("does not exist"));
    EXPECT_EQ(attempts.at(1).outcome, QStringLiteral("HANDED OVER"));
    // The detail holds the path of the written file after a success and the reason after a
    // failure.
    EXPECT_EQ(attempts.at(1).detail, QDir(folder).filePath(QStringLiteral("24002.pdf")));
    EXPECT_TRUE(QFile::exists(attempts.at(1).detail));
}

// After a verification the window writes the handed-over file once more,
// quietly: the same hand-over, not a second one.
TEST_F(CriticalCalls, TheQuietExportAfterAVerificationRecordsNoSecondHandOver)
{
    openReport();
    reporting::Load_DeliveryFlags();
    ASSERT_TRUE(session().EmailResult);
    reporting::Export_Report();
    // The first export recorded the hand-over, so this one may write the file again but must add
    // no attempt.
    reporting::Export_Report(nullptr, reporting::DeliveryNotice::Quiet);
    const QList<ReportDelivery::Attempt> attempts = deliveries();
    ASSERT_EQ(attempts.size(), 1);
    EXPECT_EQ(attempts.first().outcome, QStringLiteral("HANDED OVER"));
}

TEST_F(CriticalCalls, APrintTheReportingTookIsADeliveryAndOneItRefusedIsNot)
{
    // With this printer the direct print throws, and the attempt must still be recorded, as
    // FAILED.
    lab.usePrinter(QStringLiteral("pdf:"));
    openReport();
    reporting::ViewerOptions options;
    options.showing = reporting::Showing::DirectPrint;
    EXPECT_ANY_THROW(reporting::Show_Report(options));
    // A failed attempt is on record by now, so the answer depends on the outcome and not on
    // whether an attempt exists.
    EXPECT_FALSE(ReportDelivery::isDelivered(deliveries()));

    const QString printed = lab.filePath(QStringLiteral("printed.pdf"));
    lab.printInto(printed);
    openReport();
    reporting::Show_Report(options);
    const QList<ReportDelivery::Attempt> attempts = deliveries();
    // The retry adds an attempt and leaves the failed one in place.
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts.at(0).channel, QStringLiteral("PRINT"));
    EXPECT_EQ(attempts.at(0).outcome, QStringLiteral("FAILED"));
    EXPECT_EQ(attempts.at(1).outcome, QStringLiteral("PRINTED"));
    EXPECT_EQ(attempts.at(1).recipient, QStringLiteral("DR. OMAR HADDAD"));
    EXPECT_TRUE(QFile::exists(printed));
    // One PRINTED attempt is enough, even with a FAILED one before it.
    EXPECT_TRUE(ReportDelivery::isDelivered(attempts));
}

} // namespace
