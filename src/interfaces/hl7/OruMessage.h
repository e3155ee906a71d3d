#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessaly::interfaces {

struct ExportedRequest;

// The verified results of one request as an HL7 v2.5.1 ORU^R01 message:
// MSH, PID, PV1, ORC, OBR, then per result one OBX with its NTEs (the row's
// remarks; the prior value of a corrected row). Segments end with a carriage
// return; the text is UTF-8, as MSH-18 says.
class TESSALY_INTERFACES_EXPORT OruMessage
{
public:
    // `now` is the message's time (MSH-7) and names it (MSH-10).
    static QByteArray write(const ExportedRequest &request, const QDateTime &now);
    static QStringList segments(const ExportedRequest &request, const QDateTime &now);

    // An HL7 time stamp, yyyyMMddHHmmss with the offset from UTC (+hhmm); empty for an invalid time.
    static QString timeStamp(const QDateTime &when);
};

} // namespace tessaly::interfaces
