#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QDate>
#include <QList>

namespace tessaly::interfaces {

// Replays recorded messages as if sent on another day: every date the
// import reads (the header's, the order's and the result's) is moved by the
// whole days from the first header's date to `day`, the time of day kept.
// Birth dates and the other records' dates stay as they are.
class TESSALY_INTERFACES_EXPORT AstmDayShift
{
public:
    // Throws AstmError when no header comes first or it carries no date
    // (field 14) to move from.
    static QList<QByteArray> movedTo(const QList<QByteArray> &records, QDate day);
};

} // namespace tessaly::interfaces
