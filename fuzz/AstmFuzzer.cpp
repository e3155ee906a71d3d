// The analyser messages: any bytes read as a file or capture (frames,
// records, delimiters, escapes) and fed to the link's receiver. Input is
// either refused with a place and a reason, or read into results that hold
// a test, a sample, an analyser and a date and no control character; the
// records read, framed again as a sender frames them, read back the same
// from a file and over the link, however the link's bytes are cut.

#include "FuzzCheck.h"

#include "interfaces/astm/AstmError.h"
#include "interfaces/astm/AstmFrame.h"
#include "interfaces/astm/AstmFrameReader.h"
#include "interfaces/astm/AstmLink.h"
#include "interfaces/astm/AstmMessageParser.h"

#include <QByteArray>

using tessaly::fuzz::fault;
using namespace tessaly::interfaces;

namespace {

void checkRefusal(const AstmError &e)
{
    static const QStringList places{QStringLiteral("frame "), QStringLiteral("byte "), QStringLiteral("record "),
                                    QStringLiteral("message "), QStringLiteral("the input")};
    bool named = false;
    for (const QString &place : places)
        named = named || e.where().startsWith(place);
    FUZZ_CHECK(named, e.message());
    FUZZ_CHECK(!e.why().isEmpty(), e.message());
}

bool plainText(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

void checkResult(const AstmResult &r)
{
    FUZZ_CHECK(!r.itemId.trimmed().isEmpty(), QStringLiteral("record %1").arg(r.record));
    FUZZ_CHECK(!r.sampleNum.isEmpty() && r.sampleNum == r.sampleNum.trimmed(), r.sampleNum);
    FUZZ_CHECK(!r.instrument.isEmpty(), QStringLiteral("record %1").arg(r.record));
    FUZZ_CHECK(r.resultDate.isValid(), QStringLiteral("record %1").arg(r.record));
    for (const QString *text : {&r.instrument, &r.sampleNum, &r.patientName, &r.itemId, &r.testName, &r.value, &r.unit,
                                &r.referenceRange, &r.flag, &r.operatorId})
        FUZZ_CHECK(plainText(*text), *text);
}

// The records as a sender frames them: every record ends with CR, the
// text cut into frames of at most `width` bytes, ETB but for the last.
QByteArray framed(const QList<QByteArray> &records, int width)
{
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + AstmControl::CR;
    QByteArray out(1, AstmControl::ENQ);
    int number = 1;
    for (qsizetype at = 0; at < text.size(); at += width, number = (number + 1) % 8)
        out += AstmFrame::build(number, QByteArrayView(text).sliced(at, std::min<qsizetype>(width, text.size() - at)),
                                at + width >= text.size());
    return out + AstmControl::EOT;
}

bool onlyPrintable(const QList<QByteArray> &records)
{
    for (const QByteArray &record : records)
        for (char c : record)
            if (uchar(c) < 0x20)
                return false;
    return true;
}

void checkRoundTrip(const QList<QByteArray> &records, const uint8_t *data, size_t size)
{
    if (records.isEmpty() || !onlyPrintable(records))
        return;
    const int width = 1 + (size > 0 ? data[0] % 240 : 0);
    const QByteArray wire = framed(records, width);
    FUZZ_CHECK(AstmFrameReader::records(wire) == records, QStringLiteral("width %1").arg(width));
    AstmLink link;
    QByteArray answers;
    // Cut the wire into pieces of lengths the input's bytes give.
    for (qsizetype at = 0, i = 0; at < wire.size(); ++i) {
        const qsizetype piece = 1 + (size > 0 ? data[size_t(i) % size] % 64 : 0);
        answers += link.receive(QByteArrayView(wire).sliced(at, std::min(piece, wire.size() - at)));
        at += piece;
    }
    FUZZ_CHECK(answers == QByteArray(answers.size(), AstmControl::ACK), QString::fromLatin1(answers.toHex()));
    const QList<QList<QByteArray>> done = link.takeTransmissions();
    FUZZ_CHECK(done.size() == 1 && done[0] == records, QStringLiteral("%1 transmissions").arg(done.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    AstmLink raw;
    for (char answer : raw.receive(input))
        FUZZ_CHECK(answer == AstmControl::ACK || answer == AstmControl::NAK, QString::number(uchar(answer)));

    QList<QByteArray> records;
    try {
        records = AstmFrameReader::records(input);
    } catch (const AstmError &e) {
        checkRefusal(e);
        return 0;
    }
    for (const AstmMessage &message : AstmMessageParser::split(records)) {
        try {
            for (const AstmResult &result : AstmMessageParser::results(message))
                checkResult(result);
        } catch (const AstmError &e) {
            checkRefusal(e);
        }
    }
    checkRoundTrip(records, data, size);
    return 0;
}
