// The decisions about critical values and deliveries, without a laboratory:
// whether a value is critical (both sides of each limit), what the report
// prints of a recorded call, what a record lacks, how old an open one is,
// when a report may be verified and when it counts as delivered.
#include "component/CriticalCall.h"
#include "component/CriticalRange.h"
#include "component/PatientContext.h"
#include "component/ReportDelivery.h"

#include <gtest/gtest.h>

#include <optional>

using tessaly::component::CriticalCall;
using tessaly::component::CriticalRange;
using tessaly::component::ReportDelivery;

namespace {

// A limit of nullopt means that side has no limit, which is not the same as a limit of 0.
struct RangeCase
{
    std::optional<double> low;
    std::optional<double> high;
    const char *value;
    CriticalRange::Side side;
};

TEST(CriticalRangeTest, AValueIsCriticalOnlyBeyondItsLimitNeverOnIt)
{
    using Side = CriticalRange::Side;
    // Zero and negative numbers are ordinary values and count as low here, not as missing. Blanks
    // around a number are ignored, so " 7.00 " is high.
    const RangeCase cases[] = {
        {2.5, 6.5, "2.49", Side::Low},   {2.5, 6.5, "2.5", Side::None},   {2.5, 6.5, "2.51", Side::None},
        {2.5, 6.5, "6.49", Side::None},  {2.5, 6.5, "6.5", Side::None},   {2.5, 6.5, "6.51", Side::High},
        {2.5, 6.5, " 7.00 ", Side::High}, {2.5, 6.5, "-1", Side::Low},    {2.5, 6.5, "0", Side::Low},
        // No number, no verdict: words, comparisons, an empty cell, a comma as decimal mark.
        {2.5, 6.5, "REACTIVE", Side::None}, {2.5, 6.5, "> 6.5", Side::None}, {2.5, 6.5, "", Side::None},
        {2.5, 6.5, "7,1", Side::None},
        // One limit only: the other side holds nothing.
        {std::nullopt, 50, "-1000", Side::None}, {std::nullopt, 50, "50.01", Side::High},
        {0.3, std::nullopt, "0.29", Side::Low},  {0.3, std::nullopt, "1e9", Side::None},
        {std::nullopt, std::nullopt, "1e9", Side::None},
    };
    for (const RangeCase &c : cases) {
        const CriticalRange range(c.low, c.high);
        EXPECT_EQ(range.sideOf(QString::fromUtf8(c.value)), c.side) << c.value;
        // isCritical has to agree with sideOf for every row, so a caller may use either.
        EXPECT_EQ(range.isCritical(QString::fromUtf8(c.value)), c.side != Side::None) << c.value;
    }
}

TEST(CriticalRangeTest, LimitsReadFromTheLaboratorysTexts)
{
    // SQLite gives a REAL back as "50.0", PostgreSQL a numeric as "50.0000".
    EXPECT_TRUE(CriticalRange::fromTexts(QString(), QStringLiteral("50.0000")).isCritical(QStringLiteral("50.01")));
    // The limit "50.0" and the value "50" are compared as numbers; as texts they would differ.
    EXPECT_FALSE(CriticalRange::fromTexts(QString(), QStringLiteral("50.0")).isCritical(QStringLiteral("50")));
    // A text that is no number means no limit. Were "none" read as 0, the value 1 would lie above
    // it and be critical.
    EXPECT_FALSE(CriticalRange::fromTexts(QStringLiteral(""), QStringLiteral("none")).isCritical(QStringLiteral("1")));
    // The description prints limits without trailing zeros and leaves out a side that has none.
    EXPECT_EQ(CriticalRange(2.5, 6.5).described(), QStringLiteral("below 2.5 or above 6.5"));
    EXPECT_EQ(CriticalRange(std::nullopt, 50).described(), QStringLiteral("above 50"));
}

TEST(CriticalCallTest, TheReportSaysHowWhenToWhomAndWhetherTheValueWasReadBack)
{
    // The time comes as text and may be empty, when the sentence simply drops its "at" part.
    struct Case
    {
        const char *means;
        const char *time;
        bool readBack;
        const char *expected;
    };
    // Each means has its own wording, and a value not read back is stated openly instead of being
    // left out. Midnight, 00:00, is a real time and is printed; only the empty text in the last
    // row counts as no time.
    const Case cases[] = {
        {"TELEPHONE", "09:32", true,
         "Critical value telephoned to DR. ELENA MARSH at 09:32 by JOANA SILVA, RMT, read back"},
        {"TELEPHONE", "09:32", false,
         "Critical value telephoned to DR. ELENA MARSH at 09:32 by JOANA SILVA, RMT, not read back"},
        {"IN PERSON", "23:59", true,
         "Critical value told in person to DR. ELENA MARSH at 23:59 by JOANA SILVA, RMT, read back"},
        {"FAX", "00:00", false, "Critical value faxed to DR. ELENA MARSH at 00:00 by JOANA SILVA, RMT, not read back"},
        {"PAGER", "", true, "Critical value given by pager to DR. ELENA MARSH by JOANA SILVA, RMT, read back"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CriticalCall::sentence(QString::fromLatin1(c.means), QStringLiteral("DR. ELENA MARSH"),
                                         QString::fromLatin1(c.time), QStringLiteral("JOANA SILVA, RMT"), c.readBack),
                  QString::fromLatin1(c.expected))
            << c.means;

    // A new object has no recording date and is therefore open, although its exam and value are
    // known.
    CriticalCall open;
    open.examName = QStringLiteral("TSH");
    open.patientValue = QStringLiteral("98.50");
    EXPECT_TRUE(open.isOpen());
    EXPECT_TRUE(open.reportSentence().isEmpty()); // nothing is printed of a call not made
}

TEST(CriticalCallTest, ARecordNamesWhatItLacksAndRefusesACallInTheFuture)
{
    // The current time is passed in, so the check does not depend on the machine's clock. An empty
    // answer means that the record is complete.
    const QDateTime now(QDate(2026, 12, 24), QTime(9, 40));
    const QString name = QStringLiteral("DR. ELENA MARSH"), number = QStringLiteral("4417"),
                  means = QStringLiteral("TELEPHONE");
    EXPECT_TRUE(CriticalCall::missingOf(name, number, means, now, now).isEmpty());
    EXPECT_TRUE(CriticalCall::missingOf(name, number, means, now.addSecs(-60), now).isEmpty());
    // A call may be as late as now, but one minute after now is refused. The line after shows that
    // a call without a date is refused as well.
    EXPECT_FALSE(CriticalCall::missingOf(name, number, means, now.addSecs(60), now).isEmpty());
    EXPECT_FALSE(CriticalCall::missingOf(name, number, means, QDateTime(), now).isEmpty());
    // A name of blanks counts as missing. Everything that is lacking is listed in one sentence, so
    // the user need not correct one field at a time.
    EXPECT_EQ(CriticalCall::missingOf(QStringLiteral("  "), QString(), means, now, now),
              QStringLiteral("The record of the critical value needs whom you told, the number you called."));
    EXPECT_EQ(CriticalCall::missingOf(name, number, QString(), now, now),
              QStringLiteral("The record of the critical value needs by which means."));
}

TEST(CriticalCallTest, AnOpenRecordsAgeCountsWholeMinutesFromWhenItWasFound)
{
    CriticalCall c;
    // Only the opening date is needed for the age; nothing else in the record is set.
    c.dateOpened = QDateTime(QDate(2026, 12, 24), QTime(9, 25));
    struct Case
    {
        qint64 seconds;
        const char *age;
    };
    // Whole units are cut off, not rounded: 59 seconds are 0 min and 3599 seconds are 59 min. From
    // one hour the minutes have two digits, so 7500 seconds give 2 h 05 min, and from 24 hours
    // only days and hours remain. A time before the opening, as from a clock running behind, gives
    // 0 min and not a negative age.
    for (const Case &k : {Case{0, "0 min"}, Case{59, "0 min"}, Case{60, "1 min"}, Case{3599, "59 min"},
                          Case{3600, "1 h 00 min"}, Case{2 * 3600 + 5 * 60, "2 h 05 min"},
                          Case{24 * 3600 - 60, "23 h 59 min"}, Case{24 * 3600, "1 d 0 h"},
                          Case{3 * 24 * 3600 + 4 * 3600, "3 d 4 h"}, Case{-600, "0 min"}})
        EXPECT_EQ(c.ageAt(c.dateOpened.addSecs(k.seconds)), QString::fromLatin1(k.age)) << k.seconds;
}

TEST(CriticalCallTest, OnlyAnOpenRecordRefusesTheVerification)
{
    CriticalCall called;
    called.examName = QStringLiteral("FT4");
    called.patientValue = QStringLiteral("0.21");
    // The recording date alone closes this record; who was called and how are left empty.
    called.dateRecorded = QDateTime(QDate(2026, 12, 24), QTime(9, 34));
    CriticalCall open;
    open.examName = QStringLiteral("TSH");
    open.patientValue = QStringLiteral("98.50");
    EXPECT_TRUE(CriticalCall::verificationRefusal(QStringLiteral("24008"), {}).isEmpty());
    EXPECT_TRUE(CriticalCall::verificationRefusal(QStringLiteral("24008"), {called}).isEmpty());
    // A value changed before anyone was told of it refuses nothing.
    CriticalCall superseded = open;
    superseded.patientValue = QStringLiteral("97.00");
    // The record stays open, as the next line checks, so isOpen by itself does not decide about
    // the verification: a record refuses it only when it is both open and standing.
    superseded.standing = false;
    EXPECT_TRUE(superseded.isOpen());
    EXPECT_TRUE(CriticalCall::verificationRefusal(QStringLiteral("24008"), {called, superseded}).isEmpty());
    // Of the three records only the standing open one is named, and the request number is trimmed
    // for the message. Only the start of the sentence is fixed, so the advice after it can change
    // freely.
    const QString refusal = CriticalCall::verificationRefusal(QStringLiteral(" 24008 "), {called, superseded, open});
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Request 24008 has a critical value nobody has been told of yet "
                                                  "(TSH 98.50)")))
        << refusal.toStdString();
}

TEST(ReportDeliveryTest, AReportIsDeliveredOnlyWhenARecipientHasIt)
{
    // Attempts differ only in channel and outcome here. The structure is filled by position, so a
    // field added or moved in Attempt changes what these values mean; the last two texts stay
    // empty.
    const auto attempt = [](const QString &channel, const QString &outcome) {
        return ReportDelivery::Attempt{QStringLiteral("24002"), channel, QStringLiteral("DR. OMAR HADDAD"),
                                       QDateTime(QDate(2026, 12, 24), QTime(9, 0)), outcome, QString(), QString()};
    };
    const ReportDelivery::Attempt failedFax = attempt(ReportDelivery::Fax, ReportDelivery::Failed);
    const ReportDelivery::Attempt handedOver = attempt(ReportDelivery::Email, ReportDelivery::HandedOver);
    const ReportDelivery::Attempt printed = attempt(ReportDelivery::Print, ReportDelivery::Printed);
    const ReportDelivery::Attempt confirmed = attempt(ReportDelivery::Fax, ReportDelivery::Delivered);
    // One attempt with the outcome Printed or Delivered is enough, whatever failed beside it.
    // HandedOver does not count: the report was passed on, but nobody is known to have it.
    EXPECT_FALSE(ReportDelivery::isDelivered({}));
    EXPECT_FALSE(ReportDelivery::isDelivered({failedFax}));
    EXPECT_FALSE(ReportDelivery::isDelivered({failedFax, handedOver}));
    EXPECT_TRUE(ReportDelivery::isDelivered({failedFax, printed}));
    EXPECT_TRUE(ReportDelivery::isDelivered({handedOver, confirmed}));
    // The verdict on the whole request comes as the last line, after those of the attempts.
    EXPECT_EQ(ReportDelivery::lines(QStringLiteral("24002"), {failedFax, handedOver}).last(),
              QStringLiteral("Request 24002: not delivered; no recipient has the report yet."));
}

TEST(ReportDeliveryTest, TheRecipientIsTheRequestsDoctorWithTheChannelsAddress)
{
    // The context is filled step by step and never cleared, so each check shows which field wins:
    // the physician over the ward, and the doctor over both.
    tessaly::component::PatientContext context;
    context.Ward = QStringLiteral("SURGICAL WARD");
    EXPECT_EQ(ReportDelivery::recipientOf(context, QStringLiteral("24002")), QStringLiteral("ward SURGICAL WARD"));
    context.Physician = QStringLiteral("DR. LUCIA ÅSTRÖM");
    EXPECT_EQ(ReportDelivery::recipientOf(context, QStringLiteral("24002")), QStringLiteral("DR. LUCIA ÅSTRÖM"));
    context.Doctor = QStringLiteral("DR. OMAR HADDAD");
    // The form of the address depends on the channel: an e-mail address is trimmed and set in
    // angle brackets, a fax number follows in parentheses after the word fax.
    EXPECT_EQ(ReportDelivery::recipientOf(context, QStringLiteral("24002"), ReportDelivery::Email,
                                          QStringLiteral(" dr.haddad@clinic.example ")),
              QStringLiteral("DR. OMAR HADDAD <dr.haddad@clinic.example>"));
    EXPECT_EQ(ReportDelivery::recipientOf(context, QStringLiteral("24001"), ReportDelivery::Fax,
                                          QStringLiteral("+1 555 0199")),
              QStringLiteral("DR. OMAR HADDAD (fax +1 555 0199)"));
    // With neither doctor, physician nor ward the request number stands in, so a delivery can
    // still say whom it was meant for.
    EXPECT_EQ(ReportDelivery::recipientOf({}, QStringLiteral(" 24005 ")),
              QStringLiteral("the requester of request 24005"));
}

} // namespace
