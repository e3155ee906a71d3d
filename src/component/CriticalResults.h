#pragma once

#include "CriticalCall.h"
#include "tessaly_component_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tessaly::db {
class Connection;
}

namespace tessaly::component {

// The laboratory's records of critical values (tbLabCriticalCall) against
// its exams' critical limits (tbLabExamLimit). A laboratory without the
// tables keeps none: nothing is critical there.
class TESSALY_COMPONENT_EXPORT CriticalResults
{
public:
    static bool isKept(db::Connection &conn);

    // Opens a record for every saved value of the request in its exam's
    // critical range that has none yet (by `employee`, at `now`), and gives
    // every record of the request, oldest first.
    static QList<CriticalCall> openFor(db::Connection &conn, const QString &requestNum, const QString &employee,
                                       const QDateTime &now);
    static QList<CriticalCall> ofRequest(db::Connection &conn, const QString &requestNum);
    // Every open record of the laboratory, oldest first.
    static QList<CriticalCall> allOpen(db::Connection &conn);

    // Completes an open record; false when it was completed meanwhile.
    static bool complete(db::Connection &conn, const CriticalCall &call);
};

} // namespace tessaly::component
