#pragma once

#include "tessaly_interfaces_export.h"

#include <QString>
#include <QStringView>

namespace tessaly::interfaces {

// The text of one HL7 v2 value with the message's delimiters (| ^ ~ \ &,
// the ones MSH-2 declares) written as their escapes \F\ \S\ \R\ \E\ \T\, and
// control characters (line ends included, which would end a segment) as
// hexadecimal escapes (\X0D\), so that a receiver reads the value back as
// it was.
class TESSALY_INTERFACES_EXPORT Hl7Escape
{
public:
    static QString escaped(QStringView text);
};

} // namespace tessaly::interfaces
