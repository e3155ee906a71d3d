/*
 * Builds and parses single frames without keeping any state between calls. The parser walks from
 * the STX through number, text, checksum and line end. It answers Incomplete when the input ends
 * before the frame is settled, Bad when more input could not repair it, and Complete with the text
 * and the length by which the caller moves on.
 */
#include "AstmFrame.h"

namespace tessaly::interfaces {

using namespace AstmControl;

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

AstmFrame bad(QString why)
{
    AstmFrame frame;
    frame.status = AstmFrame::Status::Bad;
    frame.why = std::move(why);
    return frame;
}

} // namespace

QString astmByteName(char byte)
{
    // Only the digits are put in upper case, so CR gives "0x0D".
    return QStringLiteral("0x") + QString::number(uchar(byte), 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QByteArray AstmFrame::checksum(QByteArrayView numberToEnd)
{
    unsigned sum = 0;
    for (char c : numberToEnd)
        sum += uchar(c);
    // "1A" and ETX sum to 0x31 + 0x41 + 0x03 = 0x75, giving "75"; a sum of 5 is padded to "05".
    return QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0');
}

QByteArray AstmFrame::build(int number, QByteArrayView text, bool last)
{
    // Frame numbers wrap, so frame 8 is sent as 0. The text goes in as it is, and an ETX or ETB
    // within it would end the frame early for the parser.
    QByteArray body = QByteArray::number(number % 8) + text.toByteArray() + (last ? ETX : ETB);
    return STX + body + checksum(body) + CR + LF;
}

AstmFrame AstmFrame::parse(QByteArrayView input, qsizetype start, AstmFrameEnd end)
{
    qsizetype pos = start + 1;
    // A default AstmFrame has the status Incomplete, which is what each empty return below means.
    if (pos >= input.size())
        return {};
    const char number = input[pos];
    if (number < '0' || number > '7')
        return bad(QStringLiteral("the frame number is %1, not a digit from 0 to 7")
                       .arg(uchar(number) >= 0x20 && uchar(number) < 0x7F ? QStringLiteral("\"%1\"").arg(QChar::fromLatin1(number))
                                                                           : astmByteName(number)));
    ++pos;
    qsizetype terminator = -1;
    for (; pos < input.size(); ++pos) {
        const char c = input[pos];
        if (c == ETX || c == ETB) {
            terminator = pos;
            break;
        }
        // Stopping here keeps a frame that lost its end from swallowing the next one.
        if (c == STX || c == EOT || c == ENQ)
            return bad(QStringLiteral("the frame is cut off: %1 at byte %2 comes before its ETX or ETB")
                           .arg(astmByteName(c))
                           .arg(pos + 1));
        // Text begins at start + 2, so this is the number of text bytes before pos. Exactly
        // MaxText bytes still pass if the terminator comes next.
        if (pos - start - 2 >= MaxText)
            return bad(QStringLiteral("the frame carries more than %1 bytes of text without ending").arg(MaxText));
    }
    if (terminator < 0)
        return {};
    if (terminator + 2 >= input.size())
        return {};
    const QByteArrayView digits = input.sliced(terminator + 1, 2);
    if (!isHexDigit(digits[0]) || !isHexDigit(digits[1]))
        return bad(QStringLiteral("the checksum after %1 is not two hexadecimal digits")
                       .arg(input[terminator] == ETX ? QStringLiteral("ETX") : QStringLiteral("ETB")));
    // From the frame number to the terminator, both included: with STX at 0 and ETX at 3, the
    // three bytes 1 to 3.
    const QByteArrayView body = input.sliced(start + 1, terminator - start);
    const QByteArray expected = checksum(body);
    // Checksum digits in lower case are accepted as well.
    if (digits.toByteArray().toUpper() != expected)
        return bad(QStringLiteral("the checksum reads %1, but the frame sums to %2")
                       .arg(QString::fromLatin1(digits.toByteArray()), QString::fromLatin1(expected)));
    qsizetype after = terminator + 3;
    // Reads past the end give a zero byte, so the tests below need no bounds check of their own.
    const auto at = [&](qsizetype i) { return i < input.size() ? input[i] : '\0'; };
    if (end == AstmFrameEnd::Strict) {
        if (after < input.size() && at(after) != CR)
            return bad(QStringLiteral("the checksum is not followed by CR LF"));
        // A CR as the last byte is not an error yet, since the LF may still arrive.
        if (after + 1 >= input.size())
            return {};
        if (at(after + 1) != LF)
            return bad(QStringLiteral("the checksum is not followed by CR LF"));
        after += 2;
    } else {
        // Takes CR, LF, both, or the end of the input. After a lone CR any byte may follow, as it
        // belongs to what comes next; a byte directly after the checksum that is neither is
        // refused.
        if (at(after) == CR)
            ++after;
        if (at(after) == LF)
            ++after;
        else if (after < input.size() && at(after - 1) != CR)
            return bad(QStringLiteral("the checksum is not followed by CR LF"));
    }
    AstmFrame frame;
    frame.status = Status::Complete;
    frame.length = after - start;
    frame.number = number - '0';
    frame.text = input.sliced(start + 2, terminator - start - 2).toByteArray();
    frame.last = input[terminator] == ETX;
    return frame;
}

} // namespace tessaly::interfaces
