// The analyser messages read without a laboratory: the low-level frames and
// their checksums, the header's delimiters, escapes, the records' rules and
// what each result of real analysers' captures reads as, and the link's
// answers to a sender.
#include "AstmSamples.h"
#include "interfaces/astm/AstmDayShift.h"
#include "interfaces/astm/AstmDelimiters.h"
#include "interfaces/astm/AstmError.h"
#include "interfaces/astm/AstmFrame.h"
#include "interfaces/astm/AstmFrameReader.h"
#include "interfaces/astm/AstmLink.h"
#include "interfaces/astm/AstmMessageParser.h"
#include "interfaces/astm/AstmRecord.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace tessaly::interfaces;
using tessaly::testing::astmSample;

// The records of a plain-text input, one message or more.
QList<AstmResult> resultsOf(const QByteArray &input, const QString &instrument = {})
{
    // Reading takes three stages: bytes to records, records to messages, each message to its
    // results. An AstmError thrown in any stage passes straight through to the caller, which is
    // what refusalOf relies on.
    const QList<AstmMessage> messages = AstmMessageParser::split(AstmFrameReader::records(input));
    QList<AstmResult> results;
    for (const AstmMessage &message : messages)
        results << AstmMessageParser::results(message, instrument);
    return results;
}

// The refusal of an input, or nothing when it reads.
std::optional<AstmError> refusalOf(const QByteArray &input)
{
    try {
        // The results are dropped because only the throw matters. An exception of another type is
        // not caught here and fails the test that called it.
        resultsOf(input);
    } catch (const AstmError &e) {
        return e;
    }
    return std::nullopt;
}

// Builds a whole transmission: ENQ, one frame for each text, EOT. Texts must carry their own CR,
// since a frame's end does not end a record. Only the final frame is built as the last one; those
// before it end with ETB.
QByteArray frames(const QList<QByteArray> &texts)
{
    QByteArray out(1, AstmControl::ENQ);
    // Frame numbers start at 1 and run modulo 8: index 6 gives 7, index 7 gives 0, index 8 gives 1
    // again.
    for (qsizetype i = 0; i < texts.size(); ++i)
        out += AstmFrame::build(int((i + 1) % 8), texts[i], i == texts.size() - 1);
    return out + AstmControl::EOT;
}

// Field 5 names the analyser and field 14 holds the date, the last fallback for a result's date.
// The closing CR lets tests join records by plain concatenation, and chopped(1) takes it off where
// a bare record is compared.
const QByteArray Header = "H|\\^&|||AX1|||||||P||20240105093000\r";
// Field 3 is the specimen, 101, and field 5 the test ordered. Like Header it ends with its own CR.
const QByteArray Order = "O|1|101||^^^HBSAG\r";

TEST(AstmFrame, ChecksumsAreThoseTheAnalysersSent)
{
    // The terminator frames of three captures and the checksums their analysers wrote.
    struct Case { QByteArray body; const char *sum; };
    // The sum runs from the frame number through ETX or ETB, without the STX, and keeps the low
    // byte as two hex digits. The first body adds up to 0x20A, so "0A"; the next two start with a
    // digit one lower each and give "09" and "08". The last ends with ETB and adds up to 0x24B, so
    // "4B".
    for (const Case &c : {Case{"7L|1|N\r\x03", "0A"}, Case{"6L|1|N\r\x03", "09"}, Case{"5L|1|N\r\x03", "08"},
                          Case{"2P|1||\r\x17", "4B"}})
        EXPECT_EQ(AstmFrame::checksum(c.body), c.sum) << c.body.toStdString();
}

TEST(AstmFrame, AFrameEndsStrictlyWithCrLfOnTheWireAndLooselyInAFile)
{
    const QByteArray frame = AstmFrame::build(1, "L|1|N\r", true);
    // With frame number 1 instead of 7 the sum is 0x204, hence "04". The literal is split after
    // \x02 and \x03 because a hex escape would otherwise swallow the digits that follow it.
    EXPECT_EQ(frame, QByteArray("\x02" "1L|1|N\r\x03" "04\r\n"));
    struct Case { QByteArray input; AstmFrameEnd end; AstmFrame::Status status; };
    // Without CR LF the frame ends right after its checksum. Strict must then wait, as the rest
    // may still arrive; Lenient takes the frame as complete.
    const QByteArray noEnd = frame.chopped(2);
    // A lone LF passes only as Lenient, while an X after the checksum is bad even there. Five
    // bytes of a frame stay Incomplete under Lenient too, because neither the end mark nor the
    // checksum has come.
    for (const Case &c : {Case{frame, AstmFrameEnd::Strict, AstmFrame::Status::Complete},
                          Case{noEnd, AstmFrameEnd::Strict, AstmFrame::Status::Incomplete},
                          Case{noEnd, AstmFrameEnd::Lenient, AstmFrame::Status::Complete},
                          Case{noEnd + "\n", AstmFrameEnd::Lenient, AstmFrame::Status::Complete},
                          Case{noEnd + "\n", AstmFrameEnd::Strict, AstmFrame::Status::Bad},
                          Case{noEnd + "X", AstmFrameEnd::Lenient, AstmFrame::Status::Bad},
                          Case{frame.first(5), AstmFrameEnd::Lenient, AstmFrame::Status::Incomplete}}) {
        const AstmFrame parsed = AstmFrame::parse(c.input, 0, c.end);
        EXPECT_EQ(parsed.status, c.status) << c.input.toStdString();
        // The text comes back without frame number, end mark and checksum but with its CR, since
        // the reader needs the CR to tell where a record ends.
        if (parsed.status == AstmFrame::Status::Complete) {
            EXPECT_EQ(parsed.text, "L|1|N\r");
            EXPECT_TRUE(parsed.last);
            EXPECT_EQ(parsed.number, 1);
        }
    }
}

TEST(AstmFrameReader, BadFramingIsRefusedNamingTheFrameAndItsByte)
{
    const QByteArray good = frames({Header, Order, "R|1|^^^HBSAG|0.52|S/CO||N||F\r", "L|1|N\r"});
    // The cases below are damaged copies of this input, so it has to read cleanly first; otherwise
    // a refusal would prove nothing about the damage.
    ASSERT_EQ(AstmFrameReader::records(good).size(), 4);
    QByteArray wrongSum = good;
    // Only the last frame ends with ETX, so the first ETX found belongs to frame 4, and two bytes
    // on is its second checksum digit. A '0' becomes '1' and anything else '0', so the digit
    // changes whatever it was.
    wrongSum[wrongSum.indexOf('\x03') + 2] = wrongSum[wrongSum.indexOf('\x03') + 2] == '0' ? '1' : '0';
    QByteArray outOfSequence = good;
    // The checksum covers the frame number, so changing 2 to 3 without a new sum is reported as a
    // checksum error. The sequence rule itself needs a frame with a right checksum, as in the next
    // test.
    outOfSequence[outOfSequence.indexOf("2O|") ] = '3';
    // Both frames end with ETB, which promises more text. With the EOT chopped off in its case,
    // the input stops while that promise is still open.
    const QByteArray lastEtb = QByteArray(1, AstmControl::ENQ) + AstmFrame::build(1, Header, false) +
                               AstmFrame::build(2, "L|1|N\r", false) + AstmControl::EOT;
    struct Case { const char *what; QByteArray input; const char *where; const char *why; };
    // Bytes and frames are counted from 1, and a frame's place is that of its STX: after the ENQ
    // at byte 1, the first frame is at byte 2. The two cut cases share a start: with nothing after
    // it the input ends inside frame 3, with another frame after it frame 3 is cut off by that
    // one.
    const Case cases[] = {
        {"a checksum one off", wrongSum, "frame 4 at byte", "the checksum reads"},
        {"frames out of sequence", outOfSequence, "frame 2 at byte", "checksum"},
        {"a frame cut off at the end", good.first(good.indexOf("R|1") + 5), "frame 3 at byte", "ends inside the frame"},
        {"a frame cut off by the next", good.first(good.indexOf("R|1") + 5) + AstmFrame::build(4, "L|1|N\r", true),
         "frame 3 at byte", "cut off"},
        {"text outside any frame", good.left(1) + "garbage" + good.mid(1), "byte 2", "outside any frame"},
        {"a frame number that is no digit", QByteArray("\x05\x02" "9H|\\^&\r\x03" "00\r\n"), "frame 1 at byte 2",
         "frame number"},
        {"the input ends in the middle of a record", lastEtb.chopped(1), "frame 2", "ETB"},
    };
    for (const Case &c : cases) {
        try {
            AstmFrameReader::records(c.input);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << c.what << " was read";
        } catch (const AstmError &e) {
            // Only the start of the place is compared, as the exact byte depends on the lengths of
            // the frames before it.
            EXPECT_TRUE(e.where().startsWith(QLatin1String(c.where))) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.why().contains(QLatin1String(c.why))) << c.what << ": " << e.message().toStdString();
        }
    }
}

TEST(AstmFrameReader, AFrameNumberOutOfSequenceIsRefusedWithItsChecksumRight)
{
    QByteArray input(1, AstmControl::ENQ);
    // The second frame is built as number 3, so its checksum is right for what it carries and only
    // the sequence can be refused.
    input += AstmFrame::build(1, Header, false) + AstmFrame::build(3, "L|1|N\r", true);
    try {
        AstmFrameReader::records(input);
        FAIL() << "read";
    } catch (const AstmError &e) {
        EXPECT_EQ(e.why(), "its frame number is 3 where 2 comes next");
        EXPECT_TRUE(e.where().startsWith(QLatin1String("frame 2 at byte "))) << e.where().toStdString();
    }
}

TEST(AstmFrameReader, ARecordGoesOnAcrossFramesEndedWithEtbAndNumbersWrapAfterSeven)
{
    QList<QByteArray> texts{Header};
    const QByteArray result = "R|1|^^^HBSAG|0.52|S/CO||N||F\r";
    // The result is split in the middle of its test code and again inside its value: "R|1|^^^HBS",
    // "AG|0." and the rest. Only the CR in the third piece ends the record.
    texts << Order << result.first(10) << result.mid(10, 5) << result.mid(15);
    for (int i = 0; i < 5; ++i)
        texts << "C|1|I|comment|G\r";
    texts << "L|1|N\r";
    // Eleven texts make eleven frames, numbered 1 to 7, then 0 to 3. The three pieces join into
    // one record, which leaves nine: header, order, result, five comments and the terminator.
    const QList<QByteArray> records = AstmFrameReader::records(frames(texts));
    ASSERT_EQ(records.size(), 9);
    EXPECT_EQ(records[2], result.chopped(1));
    EXPECT_EQ(records.last(), "L|1|N");
}

TEST(AstmFrameReader, PlainRecordsAreOneALineWhateverTheLineEnd)
{
    // CR LF, a lone LF and a lone CR each end one record. The CR LF pair must not leave an empty
    // record between its two bytes, or the count would be 4.
    EXPECT_EQ(AstmFrameReader::records("H|\\^&\r\nP|1\nL|1|N\r").size(), 3);
    EXPECT_FALSE(AstmFrameReader::isFramed("H|\\^&"));
    // Line ends before the ENQ are passed over, so a capture that starts with blank lines is still
    // taken as framed.
    EXPECT_TRUE(AstmFrameReader::isFramed("\r\n\x05\x02"));
}

TEST(AstmDelimiters, TheHeaderDefinesThemAndFourDifferentPrintablesAreRequired)
{
    // The second argument is the record's number, used only to say where a refusal lies; the cases
    // below pass 7 and expect "record 7 (H)".
    const AstmDelimiters usual = AstmDelimiters::fromHeader("H|\\^&|||", 1);
    EXPECT_EQ(usual.field, '|');
    EXPECT_EQ(usual.repeat, '\\');
    EXPECT_EQ(usual.component, '^');
    EXPECT_EQ(usual.escape, '&');
    // Five characters are enough: the header may end right after its four delimiters. If anything
    // follows them, it has to be the field delimiter.
    const AstmDelimiters other = AstmDelimiters::fromHeader("H!@#$", 3);
    EXPECT_EQ(other.field, '!');
    EXPECT_EQ(other.escape, '$');
    struct Case { QByteArray header; const char *why; };
    // The first two cases also have a wrong character after the delimiters, yet the doubled
    // delimiter is what gets reported, so that check has to come first. A character that cannot be
    // printed is named by its hex code.
    for (const Case &c : {Case{"H|\\\\^&|", "\"\\\" is both the repeat and the component delimiter"},
                          Case{"H||^&\\", "\"|\" is both the field and the repeat delimiter"},
                          Case{"H|a^&|", "\"a\" cannot be the repeat delimiter"},
                          Case{"H| ^&|", "\" \" cannot be the repeat delimiter"},
                          Case{"H|\\^\t|", "0x09 cannot be the escape delimiter"},
                          Case{"H|\\^", "too short"},
                          Case{"H|\\^&x", "followed by \"x\" instead of the field delimiter"}}) {
        try {
            AstmDelimiters::fromHeader(c.header, 7);
            ADD_FAILURE() << c.header.toStdString() << " was taken";
        } catch (const AstmError &e) {
            EXPECT_EQ(e.where(), "record 7 (H)");
            EXPECT_TRUE(e.why().contains(QString::fromUtf8(c.why))) << e.message().toStdString();
        }
    }
}

TEST(AstmRecord, EscapesGiveTheDelimitersAndTheirBytesBack)
{
    const AstmDelimiters d;
    struct Case { QByteArray value; const char *text; };
    // Escapes F, S, R and E stand for the field, component, repeat and escape delimiters, X for
    // bytes in hex, and H and N, which switch highlighting, vanish. Decoding has to follow the
    // splitting: with &F& decoded first, the first value would break into two fields.
    for (const Case &c : {Case{"1&F&2&S&3&R&4&E&5", "1|2^3\\4&5"}, Case{"&X41&B", "AB"},
                          Case{"&XC3A9&t&XC3A9&", "\xC3\xA9t\xC3\xA9"}, Case{"&H&bold&N& plain", "bold plain"},
                          Case{"caf\xC3\xA9", "caf\xC3\xA9"}, Case{"", ""}}) {
        const AstmRecord r("R|1|^^^X|" + c.value, 3, d);
        EXPECT_EQ(r.component(4, 1), QString::fromUtf8(c.text)) << c.value.toStdString();
    }
    // Fields and components count from 1 and the record type is field 1, so the test code in
    // "^^^^WBC^1" is field 3, component 5.
    const AstmRecord r("R|1|^^^^WBC^1|a^b\\c^d", 3, d);
    EXPECT_EQ(r.component(3, 5), "WBC");
    EXPECT_EQ(r.component(4, 2), "b") << "only the first repeat is read";
    // Repeats are split off before components. Splitting "a^b\\c^d" at the component delimiter
    // alone would make "b\\c" the second component and "d" the third.
    EXPECT_EQ(r.component(4, 3), "") << "the second repeat's components are not the first's";
    EXPECT_EQ(r.component(20, 1), "") << "a field the record does not send is empty";
}

TEST(AstmMessageParser, MalformedMessagesAreRefusedNamingTheRecordAndWhy)
{
    const QByteArray result = "R|1|^^^HBSAG|0.52|S/CO||N||F\r";
    const QByteArray end = "L|1|N\r";
    struct Case { const char *what; QByteArray input; const char *where; const char *why; };
    // Places are compared whole, so they are part of what is promised. Faults in the raw bytes
    // name the record without its type. Byte positions count from 1 within the record: "R|1|^^^X|"
    // takes nine, so the tab after the value's "1" is byte 11, and the large value makes 1048576 +
    // 9 = 1048585 bytes. Missing dates and analysers are reported at the result's own field, 13 or
    // 14, though the header was searched as well. The NUL case passes its length, 11, because a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"a result before any order", Header + result + end, "record 2 (R)", "before any order"},
        {"an order without specimen", Header + "O|1|||^^^X\r" + result + end, "record 2 (O), field 3", "no specimen"},
        {"a result without test", Header + Order + "R|1||0.52\r" + end, "record 3 (R), field 3", "no test"},
        {"a month 13", Header + Order + "R|1|^^^X|1|||||F||||20241345\r" + end, "record 3 (R), field 13", "20241345"},
        {"a date of letters", Header + Order + "R|1|^^^X|1|||||F|||yesterday\r" + end, "record 3 (R), field 12",
         "no date"},
        {"no date anywhere", "H|\\^&\r" + Order + result + end, "record 3 (R), field 13", "has no date"},
        {"no analyser anywhere", "H|\\^&||||||||||P||20240105\r" + Order + result + end, "record 3 (R), field 14",
         "no analyser"},
        {"an unknown record type", Header + Order + "X|1|what\r" + end, "record 3 (X)", "no record type"},
        {"a small letter for a type", Header + Order + "r|1|^^^X|1\r" + end, "record 3", "capital letter"},
        {"no terminator", Header + Order + result, "record 3", "without its terminator"},
        {"the sender aborted", Header + Order + result + "L|1|T\r", "record 4 (L), field 3", "sender aborted"},
        {"a record after the terminator", Header + end + result, "record 3", "begins with a header"},
        {"no header first", Order + result + end, "record 1", "begins with a header"},
        {"a sequence number of letters", Header + "O|one|101\r" + end, "record 2 (O), field 2", "\"one\""},
        {"an unknown escape", Header + Order + "R|1|^^^X|1&Q&2\r" + end, "record 3 (R), field 4", "&Q&"},
        {"an escape left open", Header + Order + "R|1|^^^X|1&F\r" + end, "record 3 (R), field 4", "not closed"},
        {"escaped bytes that are no UTF-8", Header + Order + "R|1|^^^X|&XC3&\r" + end, "record 3 (R), field 4",
         "no UTF-8"},
        {"an escaped control character", Header + Order + "R|1|^^^X|&X00&\r" + end, "record 3 (R), field 4",
         "control character 0x00"},
        {"a raw control character", Header + Order + "R|1|^^^X|1\t2\r" + end, "record 3", "byte 11 is the control "
                                                                                            "character 0x09"},
        {"a NUL", Header + Order + QByteArray("R|1|^^^X|1\0", 11) + "\r" + end, "record 3", "0x00"},
        {"bytes that are no UTF-8", Header + Order + "R|1|^^^X|caf\xC3(\r" + end, "record 3", "byte 13 is no UTF-8"},
        {"an overlong UTF-8 slash", Header + Order + "R|1|^^^X|\xC0\xAF\r" + end, "record 3", "byte 10 is no UTF-8"},
        {"a UTF-8 surrogate", Header + Order + "R|1|^^^X|\xED\xA0\x80\r" + end, "record 3", "byte 10 is no UTF-8"},
        {"a 1 MB value", Header + Order + "R|1|^^^X|" + QByteArray(1 << 20, '7') + "\r" + end, "record 3",
         "1048585 bytes long"},
        {"the mock's doubled backslash", "H|\\\\^&|||miniVidas\r" + Order + result + end, "record 1 (H)",
         "both the repeat and the component delimiter"},
    };
    for (const Case &c : cases) {
        const std::optional<AstmError> refusal = refusalOf(c.input);
        // An ASSERT, because the next lines dereference the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(refusal.has_value()) << c.what << " was read";
        EXPECT_EQ(refusal->where(), QString::fromUtf8(c.where)) << c.what << ": " << refusal->message().toStdString();
        EXPECT_TRUE(refusal->why().contains(QString::fromUtf8(c.why))) << c.what << ": " << refusal->message().toStdString();
    }
}

TEST(AstmMessageParser, AMessageWithItsOwnDelimitersReadsAsTheUsualOne)
{
    // The two inputs carry the same content under different delimiters. The components of the
    // patient's name are joined with a space, so the name reads alike from both.
    const QList<AstmResult> usual =
        resultsOf(Header + "P|1||||DOE^JANE\r" + Order + "R|1|^^^HBSAG|0.52&S&x|S/CO|< 1.00|H||F||MT001||20240105091500\rL|1|N\r");
    const QList<AstmResult> own = resultsOf(
        "H!@#$!!!AX1!!!!!!!P!!20240105093000\rP!1!!!!DOE#JANE\rO!1!101!!###HBSAG\rR!1!###HBSAG!0.52$S$x!S/CO!< "
        "1.00!H!!F!!MT001!!20240105091500\rL!1!N\r");
    // Both sizes are asserted before the first elements are taken, which would be out of range in
    // an empty list.
    ASSERT_EQ(usual.size(), 1);
    ASSERT_EQ(own.size(), 1);
    for (const AstmResult &r : {usual[0], own[0]}) {
        EXPECT_EQ(r.instrument, "AX1");
        EXPECT_EQ(r.sampleNum, "101");
        EXPECT_EQ(r.patientName, "DOE JANE");
        EXPECT_EQ(r.itemId, "HBSAG");
        EXPECT_EQ(r.unit, "S/CO");
        EXPECT_EQ(r.referenceRange, "< 1.00");
        EXPECT_EQ(r.flag, "H");
        EXPECT_EQ(r.operatorId, "MT001");
        EXPECT_EQ(r.resultDate, QDateTime(QDate(2024, 1, 5), QTime(9, 15)));
    }
    // The S escape gives back the component delimiter of its own message, so the same content
    // reads with "^" here and with "#" in the other. This is the one place where the two differ.
    EXPECT_EQ(usual[0].value, "0.52^x");
    EXPECT_EQ(own[0].value, "0.52#x");
}

TEST(AstmMessageParser, TheResultDateFallsBackFromResultToOrderToHeader)
{
    // The cases go down the order of preference: the result's field 13, its field 12, a date in
    // the order, and last the header. A date without a time reads as midnight, and one without
    // seconds is accepted.
    struct Case { QByteArray order; QByteArray result; QDateTime when; };
    const QDateTime header(QDate(2024, 1, 5), QTime(9, 30));
    for (const Case &c : {Case{Order, "R|1|^^^X|1|||||F|||20240105080000|20240105081500", {QDate(2024, 1, 5), QTime(8, 15)}},
                          Case{Order, "R|1|^^^X|1|||||F|||20240105080000", {QDate(2024, 1, 5), QTime(8, 0)}},
                          Case{"O|1|101||^^^X||||||||||||||||||202401050745", "R|1|^^^X|1", {QDate(2024, 1, 5), QTime(7, 45)}},
                          Case{"O|1|101||^^^X|||20240104", "R|1|^^^X|1", {QDate(2024, 1, 4), QTime(0, 0)}},
                          Case{Order, "R|1|^^^X|1", header}}) {
        // Order already ends with CR, so adding another leaves an empty line before the result. It
        // must be skipped and not taken for a record.
        const QList<AstmResult> results = resultsOf(Header + c.order + "\r" + c.result + "\rL|1|N\r");
        ASSERT_EQ(results.size(), 1) << c.result.toStdString();
        EXPECT_EQ(results[0].resultDate, c.when) << c.order.toStdString() << " / " << c.result.toStdString();
    }
}

TEST(AstmMessageParser, TheInstrumentGivenOverridesTheMessages)
{
    // The given name is trimmed and beats both names in the message. Without it the header's name
    // wins, and the result's field 14 counts only when the header names no analyser.
    const QList<AstmResult> results = resultsOf(Header + Order + "R|1|^^^X|1|||||F|||||MODULE2\rL|1|N\r", " AX9 ");
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].instrument, "AX9");
    EXPECT_EQ(resultsOf(Header + Order + "R|1|^^^X|1|||||F|||||MODULE2\rL|1|N\r")[0].instrument, "AX1");
    EXPECT_EQ(resultsOf("H|\\^&||||||||||P||20240105\r" + Order + "R|1|^^^X|1|||||F|||||MODULE2\rL|1|N\r")[0].instrument,
              "MODULE2");
}

TEST(AstmMessageParser, TheOrderReferenceDilutionAndReagentLotAreKeptAsSent)
{
    // User field 1 (field 19) of the order returns the laboratory's order
    // reference; the components after the test code are the dilution and
    // the reagent lot, found after a code sent first or further on.
    struct Case { QByteArray order; QByteArray test; const char *item, *dilution, *lot, *reference; };
    // The reference is sent with a blank on either side and expected without them, so surrounding
    // blanks are not kept.
    const QByteArray withReference = "O|1|101||^^^X|||||||||||||| R-24-1001 ";
    // The code may stand in component 4, 5 or 1, and dilution and lot are the two components after
    // it. In the first case component 2 holds a test name, which must not be taken for the code
    // though it comes first. The slash in "712/" is part of the code.
    for (const Case &c : {Case{withReference, "^HBsAg Qual II^^HBSAG^1^LOT-HB-2291", "HBSAG", "1", "LOT-HB-2291", "R-24-1001"},
                          Case{Order, "^^^^WBC^1", "WBC", "1", "", ""},
                          Case{Order, "^^^712/", "712/", "", "", ""},
                          Case{Order, "TSH", "TSH", "", "", ""}}) {
        const QList<AstmResult> results = resultsOf(Header + c.order + "\rR|1|" + c.test + "|1\rL|1|N\r");
        ASSERT_EQ(results.size(), 1) << c.test.toStdString();
        EXPECT_EQ(results[0].itemId, c.item) << c.test.toStdString();
        EXPECT_EQ(results[0].dilution, c.dilution) << c.test.toStdString();
        EXPECT_EQ(results[0].reagentLot, c.lot) << c.test.toStdString();
        EXPECT_EQ(results[0].orderReference, c.reference) << c.order.toStdString();
    }
}

TEST(AstmDayShift, TheDatesTheImportReadsMoveByWholeDaysAndBirthDatesStay)
{
    // One shift moves every date the import reads and keeps the times of day, so the distances
    // between records stay as they were. The birth date in P stays put. 5 January, the day that
    // lands on the target, is both the first header's date and the latest in the list.
    const QList<QByteArray> records = {
        "H|\\^&|||AX1|||||||P||20240105103000",
        "P|1||H1||DOE^JANE||19810412|F",
        "O|1|101||^^^X|R|20240105070000|20240104235900|||||||||||||||20240105",
        "R|1|^^^X|1|||||F|||20240105090000|20240104153000",
        "L|1|N",
        "H/\\^&///AX2///////P//20231231", // a second message with its own field delimiter
        "R/1/^^^X/1/////F///20240101",
        "L/1/N"};
    struct Case { QDate day; QList<QByteArray> moved; };
    // Moving back to 31 December is a shift of -5 days, so the second message's 20231231 becomes
    // 20231226. When the target is 5 January itself, the records come back unchanged.
    const Case cases[] = {
        // Across a leap day: 5 January to 1 March is 56 days.
        {QDate(2024, 3, 1),
         {"H|\\^&|||AX1|||||||P||20240301103000", "P|1||H1||DOE^JANE||19810412|F",
          "O|1|101||^^^X|R|20240301070000|20240229235900|||||||||||||||20240301",
          "R|1|^^^X|1|||||F|||20240301090000|20240229153000", "L|1|N",
          "H/\\^&///AX2///////P//20240225", "R/1/^^^X/1/////F///20240226", "L/1/N"}},
        // Back over a year's end.
        {QDate(2023, 12, 31),
         {"H|\\^&|||AX1|||||||P||20231231103000", "P|1||H1||DOE^JANE||19810412|F",
          "O|1|101||^^^X|R|20231231070000|20231230235900|||||||||||||||20231231",
          "R|1|^^^X|1|||||F|||20231231090000|20231230153000", "L|1|N",
          "H/\\^&///AX2///////P//20231226", "R/1/^^^X/1/////F///20231227", "L/1/N"}},
        {QDate(2024, 1, 5), records},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AstmDayShift::movedTo(records, c.day), c.moved) << c.day.toString(Qt::ISODate).toStdString();

    // With no date to measure from there is no shift to work out, so a header without a date,
    // records without a header and an empty list are refused alike.
    for (const QList<QByteArray> &undated : {QList<QByteArray>{"H|\\^&|||AX1", "L|1|N"},
                                             QList<QByteArray>{"P|1", "L|1|N"}, QList<QByteArray>{}}) {
        EXPECT_THROW(AstmDayShift::movedTo(undated, QDate(2024, 1, 5)), AstmError);
    }
}

// What each real capture's results read as, taken from the capture's text.
struct CaptureCase
{
    const char *file;
    // Counts the results of the whole file, over all its messages, so one read too many fails as
    // well as one lost.
    qsizetype results;
    const char *instrument;
    const char *sample;
    QDateTime when;
    int index; // the result looked at
    const char *item;
    const char *value;
    const char *unit;
    const char *flag;
    const char *patient;
};

// A file may appear more than once to look at different results of it; the rows then repeat the
// count, analyser, sample and date.
const CaptureCase Captures[] = {
    {"cobas_c311.txt", 7, "c311", "11625", {QDate(2024, 2, 3), QTime(13, 20, 11)}, 0, "685/", "22.4", "U/l", "A", ""},
    {"cobas_c311.txt", 7, "c311", "11625", {QDate(2024, 2, 3), QTime(13, 20, 11)}, 2, "712/", "4.1", "umol/l", "L", ""},
    {"cobas_c111.txt", 1, "SENAITE", "T20 10134GA D28", {QDate(2023, 8, 3), QTime(13, 17)}, 0, "413", "40.13", "g/L", "N", ""},
    {"dca_vantage.txt", 3, "DCA VANTAGE", "660", {QDate(2024, 8, 20), QTime(15, 10, 30)}, 2, "Ratio", "27.6", "mg/g", "", ""},
    {"sysmex_xn550.txt", 41, "XN-550", "27", {QDate(2024, 6, 27), QTime(13, 54, 7)}, 3, "HCT", "22.7", "%", "L", "Jim Brown"},
    {"sysmex_xp100.txt", 20, "XP-100", "113", {QDate(2024, 7, 23), QTime(17, 24, 52)}, 6, "MCHC", "41.7", "g/dL", "H", ""},
};

TEST(AstmCaptures, EachResultReadsAsTheAnalyserSentIt)
{
    REQUIRE_ASTM_SAMPLES();
    for (const CaptureCase &c : Captures) {
        const QByteArray input = astmSample(QString::fromLatin1(c.file));
        ASSERT_FALSE(input.isEmpty()) << c.file;
        const QList<AstmResult> results = resultsOf(input);
        // This also guards the index below, which has to lie within the list.
        ASSERT_EQ(results.size(), c.results) << c.file;
        const AstmResult &r = results[c.index];
        EXPECT_EQ(r.instrument, c.instrument) << c.file;
        EXPECT_EQ(r.sampleNum, c.sample) << c.file;
        EXPECT_EQ(r.resultDate, c.when) << c.file;
        EXPECT_EQ(r.itemId, c.item) << c.file;
        EXPECT_EQ(r.value, c.value) << c.file;
        EXPECT_EQ(r.unit, c.unit) << c.file;
        EXPECT_EQ(r.flag, c.flag) << c.file;
        EXPECT_EQ(r.patientName, c.patient) << c.file;
    }
}

TEST(AstmCaptures, TheCapturesThatBreakTheStandardAreRefusedNamingWhere)
{
    REQUIRE_ASTM_SAMPLES();
    struct Case { const char *file; const char *where; const char *why; };
    for (const Case &c : {Case{"mini_vidas.txt", "frame 1 at byte 1", "frame number is 0x1E"},
                          Case{"mini_vidas_mock.txt", "record 1 (H)", "both the repeat and the component delimiter"},
                          Case{"spotchem_el_mock.txt", "record 1 (H)", "both the repeat and the component delimiter"}}) {
        const std::optional<AstmError> refusal = refusalOf(astmSample(QString::fromLatin1(c.file)));
        ASSERT_TRUE(refusal.has_value()) << c.file;
        // The place is compared whole but only a part of the reason, so the reason's wording can
        // change around the quoted part.
        EXPECT_EQ(refusal->where(), c.where) << c.file << ": " << refusal->message().toStdString();
        EXPECT_TRUE(refusal->why().contains(QLatin1String(c.why))) << c.file << ": " << refusal->message().toStdString();
    }
}

TEST(AstmCaptures, EveryCaptureCutShortIsRefusedAndNeverReadAsLess)
{
    REQUIRE_ASTM_SAMPLES();
    for (const char *file : {"cobas_c111.txt", "cobas_c311.txt", "sysmex_xn550.txt"}) {
        const QByteArray input = astmSample(QString::fromLatin1(file));
        // Every cut before the last frame's checksum loses a frame or a record.
        const qsizetype lastEnd = input.lastIndexOf('\x03');
        // Tries every seventh length, from a single byte up to one that may include the last ETX
        // but not its checksum. A shorter list of results without an error would be the worst
        // outcome, as nobody would notice the missing ones.
        for (qsizetype cut = 1; cut <= lastEnd + 1; cut += 7)
            EXPECT_TRUE(refusalOf(input.first(cut)).has_value()) << file << " cut at " << cut;
    }
}

// The link's answers to what a sender sends.
TEST(AstmLink, TheReceiverAnswersEachStepAsTheSenderExpects)
{
    using namespace AstmControl;
    // One link goes through the whole exchange, so each step depends on the frame number the steps
    // before it left as the next expected.
    AstmLink link;
    EXPECT_EQ(link.receive("noise"), "") << "nothing is answered between transmissions but ENQ";
    EXPECT_EQ(link.receive(QByteArray(1, ENQ)), QByteArray(1, ACK));
    const QByteArray first = AstmFrame::build(1, Header, true);
    EXPECT_EQ(link.receive(first.first(10)), "") << "half a frame waits for the rest";
    EXPECT_EQ(link.receive(first.mid(10)), QByteArray(1, ACK));
    // The repeated frame gets its ACK but its text is not added again; the single header in the
    // finished transmission below shows it.
    EXPECT_EQ(link.receive(first), QByteArray(1, ACK)) << "a frame sent again after a lost ACK is acknowledged";
    QByteArray bad = AstmFrame::build(2, Order, true);
    // The third byte from the end is the second checksum digit, just before CR LF.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    EXPECT_EQ(link.receive(bad), QByteArray(1, NAK));
    // A NAK leaves the expected number where it was. After two refusals the link still waits for
    // frame 2, which is taken in the next step.
    EXPECT_EQ(link.receive(AstmFrame::build(3, Order, true)), QByteArray(1, NAK)) << "frame 3 where 2 comes next";
    // Three frames arrive in one call and get one ACK each. Frame 4 starts with a CR right after
    // the one that ended the result in frame 3, and this must not yield an empty record.
    EXPECT_EQ(link.receive(AstmFrame::build(2, Order, true) + AstmFrame::build(3, "R|1|^^^X|1\r", false) +
                           AstmFrame::build(4, "\rL|1|N\r", true)),
              QByteArray(3, ACK));
    EXPECT_TRUE(link.takeTransmissions().isEmpty()) << "nothing is handed over before EOT";
    // The count matches the two frames answered with NAK.
    EXPECT_EQ(link.takeNotes().size(), 2);
    EXPECT_EQ(link.receive(QByteArray(1, EOT)), "");
    const QList<QList<QByteArray>> done = link.takeTransmissions();
    ASSERT_EQ(done.size(), 1);
    // The extra parentheses keep the commas in the braces from being read as further macro
    // arguments.
    EXPECT_EQ(done[0], (QList<QByteArray>{Header.chopped(1), Order.chopped(1), "R|1|^^^X|1", "L|1|N"}));
    // Joined with CR, the records form a plain-text input, so what the link hands over can go
    // through the same reading as a file.
    EXPECT_EQ(resultsOf(done[0].join('\r')).size(), 1) << "the frames' duplicate was taken once";
}

TEST(AstmLink, ATimeoutOrANewEnqDropsTheUnfinishedTransmission)
{
    using namespace AstmControl;
    AstmLink link;
    link.receive(QByteArray(1, ENQ) + AstmFrame::build(1, Header, true));
    // The test reports the timeout itself, so it needs no waiting. The header already acknowledged
    // is given up with the transmission.
    link.timedOut();
    EXPECT_FALSE(link.inTransmission());
    // Frame 2 would have been the next one before the timeout. The EOT after it must not hand
    // anything over either, as the next check shows.
    EXPECT_EQ(link.receive(AstmFrame::build(2, Order, true) + EOT), "") << "frames outside a transmission are not answered";
    EXPECT_TRUE(link.takeTransmissions().isEmpty());
    link.receive(QByteArray(1, ENQ) + AstmFrame::build(1, Header, true));
    // An ENQ in the middle of a transmission is acknowledged like a first one and starts over, so
    // the frame that follows is number 1 again.
    EXPECT_EQ(link.receive(QByteArray(1, ENQ)), QByteArray(1, ACK));
    link.receive(AstmFrame::build(1, "H|\\^&|||AX2\r", true) + EOT);
    const QList<QList<QByteArray>> done = link.takeTransmissions();
    ASSERT_EQ(done.size(), 1);
    // Only the header naming AX2 is left; the one sent before the second ENQ went with its
    // unfinished transmission.
    EXPECT_EQ(done[0], QList<QByteArray>{"H|\\^&|||AX2"});
    // The count matches the two transmissions dropped, one by the timeout and one by the new ENQ.
    EXPECT_EQ(link.takeNotes().size(), 2);
}

} // namespace
