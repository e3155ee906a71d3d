/*
 * Checks one raw ASTM record, splits it into fields and hands out decoded values. The constructor
 * does the validation and the splitting once, so the accessors work on a non-empty record of valid
 * UTF-8 whose first byte is its type letter. Fields stay as raw bytes; component() and
 * firstNonBlankComponent() both go through components(), which cuts out the first repeat, splits
 * it and passes each part to decoded(). Decoding comes last so that an escaped delimiter becomes
 * plain text and not a cut. Bad escapes therefore surface as AstmError on reading a field, not on
 * construction.
 */
#include "AstmRecord.h"

#include "AstmError.h"
#include "AstmFrame.h"

#include <cctype>
#include <optional>

namespace tessaly::interfaces {

namespace {

// Returns -1 for anything but a hexadecimal digit, so callers must test the result before
// combining two digits into a byte.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The text of UTF-8 bytes, or nothing when they are no UTF-8.
std::optional<QString> utf8(const QByteArray &bytes);

// Where the first byte of a sequence that is no UTF-8 lies (overlong forms,
// surrogates and code points past U+10FFFF included), counted from 1; 0 when
// all of them are.
qsizetype firstInvalidUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = uchar(bytes[i]);
        int length = 0;
        char32_t code = 0;
        // The smallest code point that needs a sequence of this length; a lower result means an
        // overlong form.
        char32_t least = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2, code = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, code = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, code = b & 0x07, least = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) with no lead byte before it, or a byte from 0xF8
            // up, ends here.
            return i + 1;
        }
        // Must come before the loop below, which reads length - 1 bytes past i.
        if (i + length > bytes.size())
            return i + 1;
        for (int k = 1; k < length; ++k) {
            const auto c = uchar(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return i + 1;
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
            // 0x20AC.
            code = (code << 6) | (c & 0x3F);
        }
        // C0 AF, for example, gives 0x2F, which is below 0x80 and so refused as overlong.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i + 1;
        i += length;
    }
    return 0;
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    // The check comes first because QString::fromUtf8 reports no error; it puts replacement
    // characters in place of bad bytes.
    if (firstInvalidUtf8(bytes) != 0)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace

AstmRecord::AstmRecord(QByteArray text, int number, const AstmDelimiters &delimiters)
    : m_text(std::move(text)), m_number(number), m_delimiters(delimiters)
{
    const QString at = QStringLiteral("record %1").arg(m_number);
    if (m_text.size() > MaxLength)
        throw AstmError(at, QStringLiteral("it is %1 bytes long; a record may be at most %2").arg(m_text.size()).arg(MaxLength));
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const auto u = uchar(m_text[i]);
        if (u < 0x20 || u == 0x7F)
            throw AstmError(at, QStringLiteral("byte %1 is the control character %2, which no record may hold")
                                    .arg(i + 1)
                                    .arg(astmByteName(m_text[i])));
    }
    if (const qsizetype bad = firstInvalidUtf8(m_text))
        throw AstmError(at, QStringLiteral("byte %1 is no UTF-8").arg(bad));
    // The emptiness test must stay first, as the others index into the text. A lone type letter
    // with no delimiter passes.
    if (m_text.isEmpty() || (m_text.size() > 1 && m_text[1] != m_delimiters.field) || !std::isupper(uchar(m_text[0])))
        throw AstmError(at, QStringLiteral("a record begins with its type, a capital letter, and the field delimiter "
                                           "\"%1\"")
                                .arg(QChar::fromLatin1(m_delimiters.field)));
    // Empty fields are kept, so a field's number is its index plus one.
    m_fields = m_text.split(m_delimiters.field);
}

QString AstmRecord::where() const { return QStringLiteral("record %1 (%2)").arg(m_number).arg(QChar::fromLatin1(type())); }

QString AstmRecord::where(int field) const { return where() + QStringLiteral(", field %1").arg(field); }

// Replaces the escape sequences of one component and copies other bytes unchanged. The result is
// collected as bytes and checked as UTF-8 only at the end, since one character may be spelled by
// several hexadecimal bytes: with & as escape, &XC3A9& gives é.
QString AstmRecord::decoded(const QByteArray &raw, int field) const
{
    const char e = m_delimiters.escape;
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != e) {
            out += raw[i];
            continue;
        }
        const qsizetype close = raw.indexOf(e, i + 1);
        if (close < 0)
            throw AstmError(where(field), QStringLiteral("the escape sequence at character %1 is not closed by \"%2\"")
                                              .arg(i + 1)
                                              .arg(QChar::fromLatin1(e)));
        const QByteArray code = raw.mid(i + 1, close - i - 1);
        if (code == "F")
            out += m_delimiters.field;
        else if (code == "S")
            out += m_delimiters.component;
        else if (code == "R")
            out += m_delimiters.repeat;
        else if (code == "E")
            out += e;
        else if (code == "H" || code == "N") {
            // Highlighting on and off: the laboratory keeps the text only.
        } else if (code.startsWith('X') && code.size() > 1 && code.size() % 2 == 1) {
            // The odd size means X plus whole pairs, so h + 1 stays in range: X4142 gives the
            // bytes 0x41 and 0x42, "AB".
            for (qsizetype h = 1; h < code.size(); h += 2) {
                const int high = hexValue(code[h]);
                const int low = hexValue(code[h + 1]);
                if (high < 0 || low < 0)
                    throw AstmError(where(field), QStringLiteral("the escape sequence \"%1\" holds a character that is "
                                                                 "no hexadecimal digit")
                                                      .arg(QString::fromUtf8(raw.mid(i, close - i + 1))));
                out += char(high * 16 + low);
            }
        } else {
            throw AstmError(where(field), QStringLiteral("\"%1\" is no escape sequence of the standard (F, S, R, E, "
                                                         "Xhh..., H, N)")
                                              .arg(QString::fromUtf8(raw.mid(i, close - i + 1))));
        }
        // Continues after the closing escape character, which must not be taken as the opening of
        // another sequence.
        i = close;
    }
    const std::optional<QString> text = utf8(out);
    if (!text)
        throw AstmError(where(field), QStringLiteral("its escaped bytes are no UTF-8"));
    // The constructor saw only the raw text, where &X0D& is harmless letters, so control
    // characters are tested again after decoding.
    for (QChar c : *text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw AstmError(where(field), QStringLiteral("an escape sequence gives the control character %1")
                                              .arg(astmByteName(char(c.unicode()))));
    return *text;
}

// QList::value gives an empty string for a position outside the list, which covers absent fields
// and components alike.
QString AstmRecord::component(int field, int component) const { return components(field).value(component - 1); }

// A field number out of range gives an empty list, while a field that is present but empty gives
// one empty string.
QStringList AstmRecord::components(int field) const
{
    QStringList result;
    if (field < 1 || field > m_fields.size())
        return result;
    const QByteArray &text = m_fields[field - 1];
    const qsizetype repeat = text.indexOf(m_delimiters.repeat);
    const QByteArray firstRepeat = repeat < 0 ? text : text.left(repeat);
    // Split before decoding: an escaped component delimiter inside a value must not start a new
    // component.
    for (const QByteArray &part : firstRepeat.split(m_delimiters.component))
        result << decoded(part, field);
    return result;
}

// Blank is judged on a trimmed copy, but the value is returned with its spaces. `from` must be at
// least 1, as it is turned into an index unchecked.
QString AstmRecord::firstNonBlankComponent(int field, int from) const
{
    const QStringList parts = components(field);
    for (qsizetype i = from - 1; i < parts.size(); ++i)
        if (!parts[i].trimmed().isEmpty())
            return parts[i];
    return {};
}

} // namespace tessaly::interfaces
