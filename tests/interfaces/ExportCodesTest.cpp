// What a result's reading, a text and a time become in HL7 v2 and FHIR, as
// the two standards write them.
#include "component/ResultInterpretation.h"
#include "interfaces/fhir/FhirBundle.h"
#include "interfaces/fhir/FhirInterpretation.h"
#include "interfaces/hl7/Hl7AbnormalFlags.h"
#include "interfaces/hl7/Hl7Escape.h"
#include "interfaces/hl7/Hl7Segment.h"
#include "interfaces/hl7/OruMessage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using tessaly::component::ResultInterpretation;
using namespace tessaly::interfaces;

TEST(Hl7Escape, EachDelimiterAndControlCharacterIsWrittenAsItsEscape)
{
    struct Case
    {
        const char *text;
        const char *escaped;
    };
    // The escape character must not be replaced after the others: a|b would become a\F\b and then
    // a\E\F\E\b, which reads back as the text a\F\b instead of a|b.
    for (const Case &c : {Case{"plain text", "plain text"}, Case{"a|b", "a\\F\\b"}, Case{"a^b", "a\\S\\b"},
                          Case{"a&b", "a\\T\\b"}, Case{"a~b", "a\\R\\b"}, Case{"a\\b", "a\\E\\b"},
                          // An escape typed as text stays text.
                          Case{"\\F\\", "\\E\\F\\E\\"}, Case{"line\rnext\nlast", "line\\X0D\\next\\X0A\\last"},
                          Case{"tab\there", "tab\\X09\\here"}, Case{"", ""}})
        EXPECT_EQ(Hl7Escape::escaped(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;
    // Characters beyond ASCII stay as they are, even one that takes two UTF-16 units in a QString.
    EXPECT_EQ(Hl7Escape::escaped(QStringLiteral("PEÑA µ 😀")), QStringLiteral("PEÑA µ 😀"));
}

TEST(Hl7Segment, FieldsAreNumberedAsTheStandardCountsThemAndEmptyOnesAtTheEndLeftOut)
{
    // Fields 3 and 4 are never set but keep their separators, which holds the value in field 5.
    EXPECT_EQ(Hl7Segment(QStringLiteral("OBX")).set(2, QStringLiteral("NM")).set(5, QStringLiteral("1|2")).text(),
              QStringLiteral("OBX||NM|||1\\F\\2"));
    EXPECT_EQ(Hl7Segment(QStringLiteral("PID")).set(5, QStringList{"A^B", "C", "", ""}).set(8, QString()).text(),
              QStringLiteral("PID|||||A\\S\\B^C"));
    // The outer list holds the repetitions, joined by ~, and each inner list the components of one
    // repetition.
    EXPECT_EQ(Hl7Segment(QStringLiteral("OBX")).setRepeated(8, {{"A"}, {"H"}}).text(), QStringLiteral("OBX||||||||A~H"));
    // MSH-1 is the field separator and MSH-2 the encoding characters: MSH-3 is the first field written.
    EXPECT_EQ(Hl7Segment(QStringLiteral("MSH")).set(3, QStringLiteral("APP")).set(12, QStringLiteral("2.5.1")).text(),
              QStringLiteral("MSH|^~\\&|APP|||||||||2.5.1"));
    // The empty first subcomponent keeps its & because position gives the meaning, while the empty
    // last one is dropped.
    EXPECT_EQ(Hl7Segment::subcomponents({"", "O'HARE & SONS", ""}), QStringLiteral("&O'HARE \\T\\ SONS"));
}

// The first three members are the input of ResultInterpretation::of, the last two what each
// standard makes of the same reading.
struct ReadingCase
{
    const char *value;
    const char *cutOff;
    const char *flag;
    const char *hl7;  // OBX-8 repetitions joined by ~
    const char *fhir; // interpretation codes joined by a blank
};

// Reactive at or above the cut-off, on both sides of it; the analyser's flags.
const ReadingCase ReadingCases[] = {
    {"0.99", "1.00", "", "N", "NEG"},
    {"1.00", "1.00", "", "A", "POS"},
    {"1.01", "1.00", "", "A", "POS"},
    {"125.60", "10.00", "H", "A~H", "POS H"},
    {"0.50", "1.00", "H", "N~H", "NEG H"},
    {"1.50", "1.00", "a", "A", "POS A"},
    {"7.0", "", "h", "H", "H"},
    {"2.0", "", "L", "L", "L"},
    {"30", "", "HH", "HH", "HH"},
    {"0.1", "", "LL", "LL", "LL"},
    {"NEGATIVE", "", "AA", "AA", "AA"},
    {"5", "", "N", "N", "N"},
    {">500", "", ">", ">", ">"},
    {"<0.1", "", "<", "<", "<"},
    {"3.2", "", "*", "A", "A"},
    {"3.2", "", "", "", ""},
    {"text", "1.00", "", "", ""},
};

TEST(ResultCodes, AReadingBecomesTable0078FlagsAndObservationInterpretationCodes)
{
    // Without a cut-off, or with a value that is no number, no reactive or non-reactive code
    // appears. At 1.50 against 1.00 with flag a, HL7 has one A for both meanings, while FHIR keeps
    // POS and A apart.
    for (const ReadingCase &c : ReadingCases) {
        const ResultInterpretation reading =
            ResultInterpretation::of(QString::fromLatin1(c.value), QString::fromLatin1(c.cutOff),
                                     QString::fromLatin1(c.flag), QLocale::c());
        EXPECT_EQ(Hl7AbnormalFlags::of(reading).join(QLatin1Char('~')), QString::fromLatin1(c.hl7))
            << c.value << " " << c.cutOff << " " << c.flag;
        QStringList codes;
        for (const QJsonValue &meaning : FhirInterpretation::of(reading, {})) {
            const QJsonObject coding = meaning[QStringLiteral("coding")][0].toObject();
            EXPECT_EQ(coding[QStringLiteral("system")].toString(),
                      QStringLiteral("http://terminology.hl7.org/CodeSystem/v3-ObservationInterpretation"));
            EXPECT_FALSE(coding[QStringLiteral("display")].toString().isEmpty()) << c.value << " " << c.flag;
            codes << coding[QStringLiteral("code")].toString();
        }
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QString::fromLatin1(c.fhir)) << c.value << " " << c.cutOff << " " << c.flag;
    }
}

TEST(ResultCodes, TimesCarryTheirOffsetFromUtc)
{
    const QDate day(2026, 3, 14);
    const QTime time(9, 5, 7);
    struct Case
    {
        int offsetSeconds;
        const char *hl7;
        const char *fhir;
    };
    // The offsets are seconds: -(3 * 3600 + 1800) is -12600, three and a half hours behind UTC, so
    // the minutes must carry the sign's direction too. At zero HL7 writes +0000 and FHIR writes Z.
    for (const Case &c : {Case{0, "20260314090507+0000", "2026-03-14T09:05:07Z"},
                          Case{3600, "20260314090507+0100", "2026-03-14T09:05:07+01:00"},
                          Case{-(3 * 3600 + 1800), "20260314090507-0330", "2026-03-14T09:05:07-03:30"},
                          Case{5 * 3600 + 2700, "20260314090507+0545", "2026-03-14T09:05:07+05:45"}}) {
        // A zone of fixed offset keeps the expected texts independent of the zone of the machine
        // running the test.
        const QDateTime when(day, time, QTimeZone(c.offsetSeconds));
        EXPECT_EQ(OruMessage::timeStamp(when), QString::fromLatin1(c.hl7));
        EXPECT_EQ(FhirBundle::dateTime(when), QString::fromLatin1(c.fhir));
    }
    EXPECT_EQ(OruMessage::timeStamp(QDateTime()), QString());
}

} // namespace
