// The status line's texts, and how a request stands as the demo laboratory
// records it (either engine): verified by whom and when, amended after a
// verification, or neither; the employee's name from the personnel list.
#include "LaboratoryFixture.h"

#include "database/Connection.h"
#include "resultentry/EntryStatus.h"

#include <gtest/gtest.h>

using namespace tessaly;
using resultentry::EntryStatus;

namespace {

// The 41 seconds are there on purpose: the texts show hours and minutes only, and 09:12:41 has to
// read 09:12, cut off rather than rounded up to 09:13.
const QDateTime NineTwelve(QDate(2027, 1, 4), QTime(9, 12, 41));

TEST(EntryStatusText, SavedNamesCountRequestTimeAndEmployee)
{
    // Blanks around the request number are dropped, so " 24001 " prints as 24001; a count of 3
    // takes the plural.
    EXPECT_EQ(EntryStatus::saved(3, QStringLiteral(" 24001 "), NineTwelve, QStringLiteral("JOANA SILVA, RMT")),
              "Saved 3 results of request 24001 at 09:12 by JOANA SILVA, RMT");
    EXPECT_EQ(EntryStatus::saved(1, QStringLiteral("24005"), NineTwelve, QStringLiteral("MT001")),
              "Saved 1 result of request 24005 at 09:12 by MT001");
    // An employee of nothing but blanks counts as none: the whole "by ..." part goes, leaving no
    // dangling "by" after the time.
    EXPECT_EQ(EntryStatus::saved(2, QStringLiteral("24005"), NineTwelve, QStringLiteral("  ")),
              "Saved 2 results of request 24005 at 09:12");
    EXPECT_EQ(EntryStatus::nothingToSave(QStringLiteral(" 24002 "), NineTwelve),
              "Nothing to save at 09:12: the laboratory holds request 24002 as shown");
}

TEST(EntryStatusText, VerifiedSaysWhoWhenAndWhetherSavingIsLocked)
{
    // The lock wording comes from opening's second argument, not from the standing, so one
    // standing gives both texts. The last case relies on a lone true setting the verified flag.
    EntryStatus::Standing s;
    s.verified = true;
    s.verifiedBy = QStringLiteral("GRACE ADEYEMI, RMT");
    s.verifiedOn = QDateTime(QDate(2027, 1, 4), QTime(9, 30));
    EXPECT_EQ(EntryStatus::opening(s, true), "Verified by GRACE ADEYEMI, RMT on 2027-01-04 09:30 — saving is locked");
    // A clerk in plain entry may save: nothing is said to be locked.
    EXPECT_EQ(EntryStatus::opening(s, false), "Verified by GRACE ADEYEMI, RMT on 2027-01-04 09:30");
    // A laboratory that keeps no verification rows: the flag alone.
    EXPECT_EQ(EntryStatus::opening(EntryStatus::Standing{true}, true), "Verified — saving is locked");
}

TEST(EntryStatusText, AmendedAndNeither)
{
    EntryStatus::Standing s;
    s.amended = true;
    // The amender is free text, not an employee code; opening puts it in as it stands, parentheses
    // included.
    s.amendedBy = QStringLiteral("another program (database user lab)");
    s.amendedOn = QDateTime(QDate(2027, 1, 4), QTime(10, 5));
    EXPECT_EQ(EntryStatus::opening(s, false),
              "Amended after verification on 2027-01-04 10:05 by another program (database user lab) — to be "
              "verified again");
    // A standing with neither flag set gives an empty text. A null and an empty QString compare
    // equal, so either would pass.
    EXPECT_EQ(EntryStatus::opening(EntryStatus::Standing{}, false), QString());
    // The filled rows come first, then the rows in total: 2 and 3 read "2 of 3".
    EXPECT_EQ(EntryStatus::takenOver(QStringLiteral(" 101 "), 2, 3), "Took over sample 101: values in 2 of 3 rows");
    EXPECT_EQ(EntryStatus::undone(QStringLiteral("101")), "Take-over of sample 101 undone");
}

TEST(EntryStatusText, LookedUpNamesSamplePatientAndDownloads)
{
    EXPECT_EQ(EntryStatus::lookedUp(QStringLiteral("205 "), QStringLiteral("DVOŘÁKOVÁ ŽOFIE"), 1),
              QStringLiteral("Sample 205 of DVOŘÁKOVÁ ŽOFIE: 1 downloaded result"));
    // Without a patient name the "of ..." part drops out, and 5 takes the plural where 1 above did
    // not.
    EXPECT_EQ(EntryStatus::lookedUp(QStringLiteral("101"), QString(), 5), "Sample 101: 5 downloaded results");
}

TEST(EntryStatusText, ManualEntrySaysWhetherTypedValuesAreKept)
{
    // The flag alone picks the ending: true invites typing, false warns that typed values are not
    // recorded.
    EXPECT_EQ(EntryStatus::manualEntry(QStringLiteral("24005 "), true), "No sample of request 24005: type its results");
    EXPECT_EQ(EntryStatus::manualEntry(QStringLiteral("24005"), false),
              "No sample of request 24005: this form records no typed value");
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own m_lab
// and connection.
class EntryStatusRead : public ::testing::Test
{
protected:
    void SetUp() override { m_conn = m_lab.connect(); }
    // Declared before m_conn because members are destroyed in reverse order: the connection goes
    // first, while the laboratory still exists.
    tessaly::testing::LaboratoryFixture m_lab;
    std::unique_ptr<db::Connection> m_conn;
};

TEST_F(EntryStatusRead, VerifiedRequestNamesTheSupervisorAndTheTime)
{
    // 24003: verified today at 09:30 by SUP01 (db/README.md).
    const QDateTime recorded =
        m_lab.query(QStringLiteral("SELECT DateVerified FROM tbLabResultVerification WHERE RequestNum = '24003'"))
            .field(0)
            .toDateTime();
    const EntryStatus::Standing s = EntryStatus::read(*m_conn, QStringLiteral("24003"), true);
    EXPECT_TRUE(s.verified);
    EXPECT_EQ(s.verifiedBy, "GRACE ADEYEMI, RMT");
    // The expected date comes from the table because the demo data is dated relative to today;
    // only the clock time, 09:30, can be written down.
    EXPECT_EQ(s.verifiedOn, recorded);
    EXPECT_EQ(s.verifiedOn.time(), QTime(9, 30));
    EXPECT_FALSE(s.amended);

    // The latest verification counts; a supervisor the list does not know is named by code.
    m_lab.query(QStringLiteral("INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, "
                               "DateVerified) VALUES ('24003', 'MT002', 'SUP99', ?)"),
                {db::Value(recorded.addSecs(3600))});
    // The added row is 3600 seconds newer, so 09:30 becomes 10:30 and it must win over the first.
    // Its EmployeeCode, MT002, differs from its SupervisorId, SUP99, which shows that the name is
    // taken from the supervisor.
    const EntryStatus::Standing later = EntryStatus::read(*m_conn, QStringLiteral("24003"), true);
    EXPECT_EQ(later.verifiedBy, "SUP99");
    EXPECT_EQ(later.verifiedOn.time(), QTime(10, 30));
}

TEST_F(EntryStatusRead, AmendedRequestSaysByWhomAndNeverVerifiedSaysNothing)
{
    // 24007: corrected by another program after its verification.
    const EntryStatus::Standing amended = EntryStatus::read(*m_conn, QStringLiteral("24007"), false);
    // A correction after verification takes the verified standing away: the request reads as
    // amended, not as both.
    EXPECT_FALSE(amended.verified);
    EXPECT_TRUE(amended.amended);
    // Only the beginning is fixed here; what follows it is left open.
    EXPECT_TRUE(amended.amendedBy.startsWith(QStringLiteral("another program"))) << amended.amendedBy.toStdString();
    EXPECT_TRUE(amended.amendedOn.isValid());

    for (const char *request : {"24001", "24002"}) {
        const EntryStatus::Standing s = EntryStatus::read(*m_conn, QString::fromLatin1(request), false);
        EXPECT_FALSE(s.verified || s.amended) << request;
        EXPECT_EQ(EntryStatus::opening(s, false), QString()) << request;
    }
}

TEST_F(EntryStatusRead, EmployeeNameFromThePersonnelListElseTheHostsElseTheCode)
{
    // The personnel list wins even when the host supplies a different name for the same code.
    EXPECT_EQ(EntryStatus::employeeName(*m_conn, QStringLiteral("MT001"), QStringLiteral("Ana Reyes")),
              "JOANA SILVA, RMT");
    EXPECT_EQ(EntryStatus::employeeName(*m_conn, QStringLiteral("NOBODY"), QStringLiteral("Ana Reyes, RMT")),
              "Ana Reyes, RMT");
    EXPECT_EQ(EntryStatus::employeeName(*m_conn, QStringLiteral("NOBODY"), QString()), "NOBODY");
    // With neither code nor host name the result is empty, not a placeholder.
    EXPECT_EQ(EntryStatus::employeeName(*m_conn, QString(), QString()), QString());
}

} // namespace
