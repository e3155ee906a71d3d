/*
 * Takes the four delimiters from the bytes after the first of a header record and refuses a set
 * that could not split records unambiguously. The length is checked first, then each character,
 * then the byte after the four. That the record begins with H is left to the caller.
 */
#include "AstmDelimiters.h"

#include "AstmError.h"
#include "AstmFrame.h"

namespace tessaly::interfaces {

namespace {

bool canDelimit(char c)
{
    // As an unsigned value, a byte from 0x80 up fails the upper bound even where char is signed.
    const auto u = uchar(c);
    return u > 0x20 && u < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
}

QString shown(char c)
{
    // A tab is shown as "0x09", so the refusal stays readable.
    return uchar(c) >= 0x20 && uchar(c) < 0x7F ? QStringLiteral("\"%1\"").arg(QChar::fromLatin1(c)) : astmByteName(c);
}

} // namespace

AstmDelimiters AstmDelimiters::fromHeader(QByteArrayView header, int recordNumber)
{
    const QString where = QStringLiteral("record %1 (H)").arg(recordNumber);
    // H and four delimiters make five bytes, which the indexing below relies on.
    if (header.size() < 5)
        throw AstmError(where, QStringLiteral("the header record is too short to define the field, repeat, component "
                                              "and escape delimiters"));
    const AstmDelimiters d{header[1], header[2], header[3], header[4]};
    const char chars[] = {d.field, d.repeat, d.component, d.escape};
    const char *names[] = {"field", "repeat", "component", "escape"};
    for (int i = 0; i < 4; ++i) {
        if (!canDelimit(chars[i]))
            throw AstmError(where, QStringLiteral("%1 cannot be the %2 delimiter: a delimiter is a printable character "
                                                  "other than a letter, a digit or a blank")
                                       .arg(shown(chars[i]), QLatin1String(names[i])));
        // Each character is compared with those before it, so a pair is tested once: "H|\^|" is
        // refused at the escape delimiter, naming field and escape.
        for (int j = 0; j < i; ++j)
            if (chars[i] == chars[j])
                throw AstmError(where, QStringLiteral("%1 is both the %2 and the %3 delimiter; the four must differ")
                                           .arg(shown(chars[i]), QLatin1String(names[j]), QLatin1String(names[i])));
    }
    // A header may end right after its delimiters; only a sixth byte is checked.
    if (header.size() > 5 && header[5] != d.field)
        throw AstmError(where, QStringLiteral("the delimiters \"%1\" are followed by %2 instead of the field delimiter")
                                   .arg(QString::fromLatin1(header.sliced(1, 4)), shown(header[5])));
    return d;
}

} // namespace tessaly::interfaces
