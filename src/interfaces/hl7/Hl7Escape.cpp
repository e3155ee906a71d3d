/*
 * Escapes plain text for use inside an HL7 v2 field.
 */
#include "Hl7Escape.h"

namespace tessaly::interfaces {

QString Hl7Escape::escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input means that the backslashes of the escapes written are never escaped
    // themselves: "a^b" gives "a\S\b", and a carriage return gives "\X0D\".
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '|': out += QLatin1String("\\F\\"); break;
        case '^': out += QLatin1String("\\S\\"); break;
        case '~': out += QLatin1String("\\R\\"); break;
        case '&': out += QLatin1String("\\T\\"); break;
        case '\\': out += QLatin1String("\\E\\"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\X%1\\").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
            else
                out += c;
        }
    }
    return out;
}

} // namespace tessaly::interfaces
