/*
 * Collects the fields of one HL7 segment and joins them into its text. The set functions escape
 * each value before joining, then store through setEncoded().
 */
#include "Hl7Segment.h"

#include "Hl7Escape.h"

namespace tessaly::interfaces {

Hl7Segment::Hl7Segment(QString id) : m_id(std::move(id)) {}

Hl7Segment &Hl7Segment::set(int number, const QString &value)
{
    return setEncoded(number, Hl7Escape::escaped(value));
}

Hl7Segment &Hl7Segment::set(int number, const QStringList &parts)
{
    return setEncoded(number, components(parts));
}

Hl7Segment &Hl7Segment::setRepeated(int number, const QList<QStringList> &repetitions)
{
    QStringList texts;
    for (const QStringList &parts : repetitions)
        texts << components(parts);
    return setEncoded(number, texts.join(QLatin1Char('~')));
}

// Fills any gap with empty fields and replaces an earlier value. `number` must be at least 1.
Hl7Segment &Hl7Segment::setEncoded(int number, const QString &encoded)
{
    while (m_fields.size() < number)
        m_fields << QString();
    m_fields[number - 1] = encoded;
    return *this;
}

QString Hl7Segment::text() const
{
    QStringList fields = m_fields;
    // MSH-1 is the field separator itself, MSH-2 the other delimiters.
    const bool header = m_id == QLatin1String("MSH");
    // The bar written after the id is MSH-1 itself, so that field is removed and MSH-2 becomes the
    // first in the list. Values set for either are ignored.
    if (header) {
        while (fields.size() < 2)
            fields << QString();
        fields.removeFirst();
        fields[0] = QStringLiteral("^~\\&");
    }
    while (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields.isEmpty() ? m_id : m_id + QLatin1Char('|') + fields.join(QLatin1Char('|'));
}

// The result holds bare & signs, so it must go in through setEncoded(); set() would escape them.
QString Hl7Segment::subcomponents(const QStringList &parts)
{
    QStringList texts;
    for (const QString &part : parts)
        texts << Hl7Escape::escaped(part);
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts.join(QLatin1Char('&'));
}

QString Hl7Segment::components(const QStringList &parts)
{
    QStringList texts;
    for (const QString &part : parts)
        texts << Hl7Escape::escaped(part);
    // Only empty parts at the end go; inner ones hold their position: A, empty, B, empty gives
    // "A^^B".
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts.join(QLatin1Char('^'));
}

} // namespace tessaly::interfaces
