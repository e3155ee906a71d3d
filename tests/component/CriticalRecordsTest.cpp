// The laboratory's records of critical values and of report deliveries, on a
// real laboratory of each engine: a saved value beyond its exam's limit opens
// one record (a value on the limit none), the record is completed once, an
// open one is listed with its age from the clock, the request's history and
// the report tell the call, and deliveries are kept per recipient.
#include "FixedClock.h"
#include "LaboratoryFixture.h"

#include "component/CriticalResults.h"
#include "component/ReportDelivery.h"
#include "component/RequestHistory.h"
#include "database/Connection.h"
#include "database/Value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using tessaly::component::CriticalCall;
using tessaly::component::CriticalResults;
using tessaly::component::ReportDelivery;
using tessaly::component::RequestHistory;
using tessaly::db::Value;
using tessaly::testing::FixedClock;
using tessaly::testing::LaboratoryFixture;
using ::testing::HasSubstr;

// The tests change saved values and limits with plain SQL through m_lab and then let the component
// work over m_conn, so both have to see the same laboratory. Times are passed in as arguments,
// which makes ages and printed hours exact.
class CriticalRecordsTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;
    // Opened from m_lab, so it must stay declared after it; being destroyed first, it is gone
    // before the laboratory is.
    std::unique_ptr<tessaly::db::Connection> m_conn = m_lab.connect();
    // 24002's saved rows: HBSAG 0.42 (row 1) and AHCV 0.08 (row 2).
    const QString m_request = QStringLiteral("24002");
    // The moment at which the critical value is found. Later times are offsets from it: seven
    // minutes on is the 09:32 that the report prints.
    const QDateTime m_found{QDate(2026, 12, 24), QTime(9, 25)};

    // Replaces the limits of an exam; without the delete an exam that already had some would meet
    // a second row. low and high go into the statement as SQL text, which is why "NULL" gives a
    // side without a limit, and why they must be literals from this file.
    void limit(const char *item, const char *low, const char *high)
    {
        m_lab.query(QStringLiteral("DELETE FROM tbLabExamLimit WHERE ItemID = ?"), {Value(item)});
        m_lab.query(QStringLiteral("INSERT INTO tbLabExamLimit (ItemID, CriticalLow, CriticalHigh) VALUES (?, %1, %2)")
                        .arg(QLatin1String(low), QLatin1String(high)),
                    {Value(item)});
    }

    // Changes the saved row directly. That alone opens no record; the tests call openFor
    // afterwards, as the step that looks at the saved values.
    void setValue(int row, const QString &value)
    {
        m_lab.query(QStringLiteral("UPDATE tbLabResultCutOff SET PatientValue = ? WHERE RequestNum = ? AND RowNumber = ?"),
                    {Value(value), Value(m_request), Value(row)});
    }

    // Counts every record of the request: open, completed and overtaken by a new value alike.
    int records() const
    {
        return m_lab.query(QStringLiteral("SELECT count(*) FROM tbLabCriticalCall WHERE RequestNum = ?"),
                           {Value(m_request)})
            .field(0)
            .toText()
            .toInt();
    }
};

TEST_F(CriticalRecordsTest, ASavedValueBeyondItsLimitOpensOneRecordAndOneOnTheLimitNone)
{
    // The low limit is set as well, so one table can try both sides: 0.41 and 0.09 open a record,
    // while 0.40 and 0.10 on the limits do not.
    limit("HBSAG", "0.10", "0.40");
    struct Case
    {
        const char *value;
        bool opens;
    };
    // Both sides of both limits, through the laboratory's own numbers.
    for (const Case &c : {Case{"0.40", false}, Case{"0.41", true}, Case{"0.39", false}, Case{"0.10", false},
                          Case{"0.09", true}, Case{"NON-REACTIVE", false}}) {
        setValue(1, QString::fromLatin1(c.value));
        // Counted after the value was changed and before openFor, so the difference is what
        // openFor added. Records stay when the value changes again: the total after each case is
        // 0, 1, 1, 1, 2, 2.
        const int before = records();
        const QList<CriticalCall> calls = CriticalResults::openFor(*m_conn, m_request, QStringLiteral("MT001"), m_found);
        EXPECT_EQ(records(), before + (c.opens ? 1 : 0)) << c.value;
        // openFor returns all records of the request, not just those it has added.
        EXPECT_EQ(calls.size(), records()) << c.value;
        // Opening again for the same value adds nothing.
        CriticalResults::openFor(*m_conn, m_request, QStringLiteral("MT001"), m_found);
        // Saving the same results twice must not ask for a second call about one value.
        EXPECT_EQ(records(), before + (c.opens ? 1 : 0)) << c.value;
    }
    // AHCV has no limits: its 0.08 is no critical value although 0.09 was one for HBSAG.
    for (const CriticalCall &c : CriticalResults::ofRequest(*m_conn, m_request))
        EXPECT_EQ(c.itemId, QStringLiteral("HBSAG"));
}

TEST_F(CriticalRecordsTest, AnOpenRecordIsListedWithItsAgeUntilTheCallIsRecordedOnce)
{
    // No low limit, so only values above 0.40 are critical; the saved 0.42 is.
    limit("HBSAG", "NULL", "0.40");
    // The employee code is given with blanks around it and still has to lead to the name checked
    // below.
    const QList<CriticalCall> opened = CriticalResults::openFor(*m_conn, m_request, QStringLiteral(" MT001 "), m_found);
    ASSERT_EQ(opened.size(), 1);
    const CriticalCall open = opened.first();
    EXPECT_TRUE(open.isOpen());
    EXPECT_EQ(open.valueNamed(), QStringLiteral("HBsAg (Hepatitis B Surface Antigen) 0.42"));
    EXPECT_EQ(open.dateOpened, m_found);
    EXPECT_EQ(open.openedByName, QStringLiteral("JOANA SILVA, RMT"));
    EXPECT_FALSE(CriticalCall::verificationRefusal(m_request, CriticalResults::ofRequest(*m_conn, m_request)).isEmpty());

    // The demo's 24008 is called already; 24002's record is the one open.
    const QList<CriticalCall> listed = CriticalResults::allOpen(*m_conn);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().requestNum, m_request);
    // The age is worked out for the time passed in, here 2 hours and 5 minutes after the finding.
    EXPECT_EQ(listed.first().ageAt(m_found.addSecs(2 * 3600 + 5 * 60)), QStringLiteral("2 h 05 min"));

    // Starts from the record as it was read, so that completing it finds the same record again;
    // only the details of the call are added.
    CriticalCall call = open;
    call.calledName = QStringLiteral("DR. OMAR HADDAD");
    call.calledNumber = QStringLiteral("local 4417");
    call.dateCalled = m_found.addSecs(7 * 60);
    call.means = QStringLiteral("TELEPHONE");
    call.readBack = true;
    call.recordedBy = QStringLiteral("MT001");
    // Two times are kept: the call at 09:32, which the sentence on the report prints, and its
    // recording at 09:34, under which the history lists it.
    call.dateRecorded = m_found.addSecs(9 * 60);
    EXPECT_TRUE(CriticalResults::complete(*m_conn, call));
    // A second workstation completing the same record changes nothing.
    CriticalCall late = call;
    late.calledName = QStringLiteral("SOMEONE ELSE");
    // The return value tells the caller whether this call closed the record. Only an open one can
    // be closed, so the first entry stands and the other name does not reach the report sentence
    // checked below.
    EXPECT_FALSE(CriticalResults::complete(*m_conn, late));

    // Completing takes the record off the open list but does not delete it; it stays with the
    // request for the report and the history.
    EXPECT_TRUE(CriticalResults::allOpen(*m_conn).isEmpty());
    const QList<CriticalCall> kept = CriticalResults::ofRequest(*m_conn, m_request);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().reportSentence(),
              QStringLiteral("Critical value telephoned to DR. OMAR HADDAD at 09:32 by JOANA SILVA, RMT, read back"));
    EXPECT_EQ(kept.first().calledNumber, QStringLiteral("local 4417"));
    EXPECT_TRUE(CriticalCall::verificationRefusal(m_request, kept).isEmpty());

    const QString history = RequestHistory::read(*m_conn, m_request).lines().join(QLatin1Char('\n'));
    EXPECT_THAT(history.toStdString(), HasSubstr("2026-12-24 09:25:00  critical value HBsAg (Hepatitis B Surface "
                                                 "Antigen) 0.42 found"));
    EXPECT_THAT(history.toStdString(), HasSubstr("2026-12-24 09:34:00  Critical value telephoned to DR. OMAR HADDAD "
                                                 "at 09:32 by JOANA SILVA, RMT, read back (number local 4417"));

    // A corrected value is a new critical value, with a record of its own.
    setValue(1, QStringLiteral("0.55"));
    // Two records come back, the completed one for 0.42 and the new one for 0.55, and only the new
    // one is on the open list. The earlier call does not cover the later value.
    EXPECT_EQ(CriticalResults::openFor(*m_conn, m_request, QStringLiteral("MT001"), m_found.addSecs(3600)).size(), 2);
    EXPECT_EQ(CriticalResults::allOpen(*m_conn).size(), 1);
}

TEST_F(CriticalRecordsTest, AValueChangedBeforeAnyoneWasToldNoLongerAwaitsACall)
{
    limit("HBSAG", "NULL", "0.40");
    ASSERT_EQ(CriticalResults::openFor(*m_conn, m_request, QStringLiteral("MT001"), m_found).size(), 1);
    EXPECT_EQ(CriticalResults::allOpen(*m_conn).size(), 1);
    // The laboratory refuses the verification itself while the call is missing.
    EXPECT_ANY_THROW(m_lab.query(QStringLiteral("INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode) "
                                                "VALUES (?, 'SUP01')"),
                                 {Value(m_request)}));

    setValue(1, QStringLiteral("0.30"));
    // 0.30 is within the limit, so nothing is added. The record for 0.42 comes back still open,
    // because nobody was called, but no longer standing, because the row has another value now.
    const QList<CriticalCall> calls = CriticalResults::openFor(*m_conn, m_request, QStringLiteral("MT001"), m_found);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls.first().isOpen());
    EXPECT_FALSE(calls.first().standing);
    EXPECT_TRUE(CriticalCall::verificationRefusal(m_request, calls).isEmpty());
    // The list of open records leaves out those that no longer stand, so nobody is sent to call
    // about a value that was withdrawn.
    EXPECT_TRUE(CriticalResults::allOpen(*m_conn).isEmpty());
    // The history still tells of the record and why no call was made, so the finding does not
    // vanish with the corrected value.
    EXPECT_THAT(RequestHistory::read(*m_conn, m_request).lines().join(QLatin1Char('\n')).toStdString(),
                HasSubstr("not called: the value was changed before anyone was told of it"));
    // The same insert that threw above now has to go through. The count of 1 after it also shows
    // that the refused attempt left no row.
    m_lab.query(QStringLiteral("INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode) VALUES (?, 'SUP01')"),
                {Value(m_request)});
    EXPECT_EQ(m_lab.query(QStringLiteral("SELECT count(*) FROM tbLabResultVerification WHERE RequestNum = ?"),
                          {Value(m_request)})
                  .field(0)
                  .toText()
                  .toInt(),
              1);
}

TEST_F(CriticalRecordsTest, TheCutOffReportReturnsTheRecordedCallOfItsRow)
{
    // The demo's 24008: TSH 98.50 telephoned at 09:32 and read back.
    const tessaly::db::Recordset rows =
        m_conn->callProcedure(QStringLiteral("LABORATORY"), QStringLiteral("Lab_Report_WithCutOff"),
                              {Value("24008"), Value("2")});
    // The fields below are read by name from this single row, so its presence is asserted first.
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.field(QStringLiteral("CriticalMeans")).toText(), QStringLiteral("TELEPHONE"));
    EXPECT_EQ(rows.field(QStringLiteral("CriticalCalledName")).toText(), QStringLiteral("DR. ELENA MARSH"));
    // The time arrives as text in hours and minutes, ready to print, and not as a date.
    EXPECT_EQ(rows.field(QStringLiteral("CriticalTimeCalled")).toText(), QStringLiteral("09:32"));
    EXPECT_EQ(rows.field(QStringLiteral("CriticalReadBack")).toText(), QStringLiteral("Y"));
    EXPECT_EQ(rows.field(QStringLiteral("CriticalCalledBy")).toText(), QStringLiteral("JOANA SILVA, RMT"));
    // A row without a recorded call has empty texts.
    const tessaly::db::Recordset plain = m_conn->callProcedure(
        QStringLiteral("LABORATORY"), QStringLiteral("Lab_Report_WithCutOff"), {Value("24002"), Value("2")});
    ASSERT_GT(plain.recordCount(), 0);
    // QString treats a null and an empty text as equal, so this accepts either from the database.
    EXPECT_EQ(plain.field(QStringLiteral("CriticalCalledName")).toText(), QString());
}

TEST_F(CriticalRecordsTest, DeliveriesAreKeptPerRecipientOldestFirst)
{
    const QDateTime at(QDate(2026, 12, 24), QTime(10, 0));
    // Recorded first but dated a minute after the fax attempt below. The fax must still come out
    // first, which shows that the list is ordered by the time of the attempt and not by the order
    // of recording.
    ReportDelivery::record(*m_conn, {m_request, ReportDelivery::Email, QStringLiteral("DR. OMAR HADDAD <x@y>"),
                                     at.addSecs(60), ReportDelivery::HandedOver, QStringLiteral("/fax/24002.pdf"),
                                     QStringLiteral("MT001")});
    ReportDelivery::record(*m_conn, {m_request, ReportDelivery::Fax, QStringLiteral("DR. OMAR HADDAD"), at,
                                     ReportDelivery::Failed, QStringLiteral("no fax folder"), QString()});
    const QList<ReportDelivery::Attempt> attempts = ReportDelivery::ofRequest(*m_conn, m_request);
    ASSERT_EQ(attempts.size(), 2);
    // The failed fax of 10:00 leads; the e-mail of 10:01 follows with its recipient and detail
    // unchanged.
    EXPECT_EQ(attempts.at(0).outcome, ReportDelivery::Failed);
    EXPECT_EQ(attempts.at(0).when, at);
    EXPECT_EQ(attempts.at(1).recipient, QStringLiteral("DR. OMAR HADDAD <x@y>"));
    EXPECT_EQ(attempts.at(1).detail, QStringLiteral("/fax/24002.pdf"));
    // A failed fax and an e-mail merely handed over leave the report undelivered, the same rule as
    // for attempts built in memory.
    EXPECT_FALSE(ReportDelivery::isDelivered(attempts));
    // The detail stands in parentheses after the outcome, so the reason for a failure can be read
    // in the list itself.
    EXPECT_EQ(ReportDelivery::lines(m_request, attempts).first(),
              QStringLiteral("2026-12-24 10:00:00  FAX to DR. OMAR HADDAD: FAILED (no fax folder)"));
    // The address is looked up from the request number and the channel alone. The test stores
    // none, so both answers come from what the laboratory already keeps.
    EXPECT_EQ(ReportDelivery::addressFor(*m_conn, m_request, ReportDelivery::Email),
              QStringLiteral("dr.haddad@clinic.example"));
    EXPECT_EQ(ReportDelivery::addressFor(*m_conn, QStringLiteral("24001"), ReportDelivery::Fax),
              QStringLiteral("+1 555 0199"));
}

} // namespace
