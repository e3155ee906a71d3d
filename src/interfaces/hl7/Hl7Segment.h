#pragma once

#include "tessaly_interfaces_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::interfaces {

// One segment of an HL7 v2 message, built field by field. Values are given
// as plain text and escaped here; a field of components takes its parts as
// a list. The segment's text leaves out the empty fields at its end.
class TESSALY_INTERFACES_EXPORT Hl7Segment
{
public:
    explicit Hl7Segment(QString id);

    // Field `number` (1-based, as the standard counts them) holds `value`.
    Hl7Segment &set(int number, const QString &value);
    // Field `number` holds `components`, joined by ^.
    Hl7Segment &set(int number, const QStringList &components);
    // Field `number` holds repetitions, each a list of components, joined by ~.
    Hl7Segment &setRepeated(int number, const QList<QStringList> &repetitions);
    // Field `number` holds text already in HL7 form (subcomponents joined by &).
    Hl7Segment &setEncoded(int number, const QString &encoded);

    // "OBX|1|NM|..." without the segment's end. MSH writes its field
    // separator and encoding characters as MSH-1 and MSH-2.
    QString text() const;

    // Subcomponents of one component, each escaped, joined by &.
    static QString subcomponents(const QStringList &parts);

private:
    static QString components(const QStringList &parts);

    QString m_id;
    QStringList m_fields; // m_fields[0] is field 1
};

} // namespace tessaly::interfaces
