/*
 * Turns a whole input into a list of records, choosing the route by its first byte that is not
 * blank. Framed input goes frame by frame through AstmFrame::parse, and the texts gather until a
 * CR or an ETX completes a record. Plain text goes straight to recordsOfText, which cuts the
 * records on both routes. A fault throws, so a caller gets either the whole list or nothing.
 */
#include "AstmFrameReader.h"

#include "AstmError.h"
#include "AstmFrame.h"

namespace tessaly::interfaces {

using namespace AstmControl;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == CR || c == LF; }

} // namespace

bool AstmFrameReader::isFramed(QByteArrayView input)
{
    for (char c : input) {
        if (!isBlank(c))
            return c == ENQ || c == STX;
    }
    // Empty or blank input counts as plain text.
    return false;
}

QList<QByteArray> AstmFrameReader::recordsOfText(QByteArrayView text)
{
    QList<QByteArray> result;
    qsizetype begin = 0;
    // Runs one step past the end, so a last record without a line end is cut as well.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == CR || text[i] == LF) {
            // Empty stretches are dropped, which makes CR LF a single break: "H", CR, LF, "P"
            // gives two records.
            if (i > begin)
                result << text.sliced(begin, i - begin).toByteArray();
            begin = i + 1;
        }
    }
    return result;
}

QList<QByteArray> AstmFrameReader::records(QByteArrayView input)
{
    if (input.size() > MaxInput)
        throw AstmError(QStringLiteral("the input"),
                        QStringLiteral("it is %1 bytes long; one reading takes at most %2").arg(input.size()).arg(MaxInput));
    return isFramed(input) ? framedRecords(input) : recordsOfText(input);
}

QList<QByteArray> AstmFrameReader::framedRecords(QByteArrayView input)
{
    QList<QByteArray> result;
    QByteArray pending; // a record's text so far, continued by the next frame
    bool continued = false;
    int expected = 1;
    bool lastEnded = false; // the frame before ended with ETX
    int frameCount = 0;
    qsizetype pos = 0;
    const auto where = [&](qsizetype at) { return QStringLiteral("frame %1 at byte %2").arg(frameCount).arg(at + 1); };
    while (pos < input.size()) {
        const char c = input[pos];
        // Either one restarts the numbering, but neither may come while a record is still open.
        if (c == ENQ || c == EOT) {
            if (continued)
                throw AstmError(where(pos), QStringLiteral("the transmission ends after a frame that ended with ETB, "
                                                           "in the middle of a record"));
            expected = 1;
            ++pos;
            continue;
        }
        if (c == ACK || c == NAK || isBlank(c)) {
            ++pos;
            continue;
        }
        ++frameCount;
        if (c != STX)
            throw AstmError(QStringLiteral("byte %1").arg(pos + 1),
                            QStringLiteral("%1 stands outside any frame (a frame begins with STX)").arg(astmByteName(c)));
        // Lenient, because a file or capture may have lost part of a frame's line end.
        const AstmFrame frame = AstmFrame::parse(input, pos, AstmFrameEnd::Lenient);
        if (frame.status == AstmFrame::Status::Incomplete)
            throw AstmError(where(pos), QStringLiteral("the input ends inside the frame, before its checksum"));
        if (frame.status == AstmFrame::Status::Bad)
            throw AstmError(where(pos), frame.why);
        // A capture often lacks the ENQ and EOT between two transmissions:
        // after a message's last frame the next may begin again at 1.
        if (frame.number != expected && !(frame.number == 1 && lastEnded))
            throw AstmError(where(pos), QStringLiteral("its frame number is %1 where %2 comes next").arg(frame.number).arg(expected));
        // After 7 comes 0, then 1 again.
        expected = (frame.number + 1) % 8;
        lastEnded = frame.last;
        pending += frame.text;
        continued = !frame.last;
        // If an ETB frame leaves "P|1", CR, "R|1" in pending, the cut is at 4: "P|1" is a finished
        // record and "R|1" waits for the next frame.
        if (frame.last || pending.contains(CR)) {
            // Every record the frames completed so far; the text after the
            // last CR of an ETB frame goes on in the next frame.
            const qsizetype cut = frame.last ? pending.size() : pending.lastIndexOf(CR) + 1;
            result << recordsOfText(QByteArrayView(pending).first(cut));
            // What remains is the start of an open record; after an ETX frame nothing does.
            pending.remove(0, cut);
        }
        // The length includes whatever line end the parser accepted, so pos stands on the first
        // byte after the frame.
        pos += frame.length;
    }
    // An ETB frame leaves the transmission open even if its text ended with CR, so the last frame
    // has to end with ETX.
    if (continued)
        throw AstmError(where(input.size() - 1),
                        QStringLiteral("the input ends after a frame that ended with ETB, in the middle of a record"));
    return result;
}

} // namespace tessaly::interfaces
