#pragma once

#include "AmendmentTrail.h"
#include "tessaly_component_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::db {
class Connection;
}

namespace tessaly::component {

// What the laboratory recorded of a request's results after they were saved,
// in time order: each change of a saved row (the change trail), each standing
// verification (a re-verification when a change had cleared an earlier one)
// each verification the four-eyes rule refused, each critical value with the
// call that told someone of it, and each decision of the autoverification
// rules (released or held, and why), with who and when.
class TESSALY_COMPONENT_EXPORT RequestHistory
{
public:
    enum class Kind { Change, Verification, Reverification, Refusal, Critical, Decision };

    struct Event
    {
        QString when; // yyyy-MM-dd HH:mm:ss
        Kind kind = Kind::Change;
        QStringList lines;
    };

    static RequestHistory read(db::Connection &conn, const QString &requestNum);

    const QList<Event> &events() const { return m_events; }
    // The trail's summary line, then every event, oldest first.
    QStringList lines() const;

private:
    AmendmentTrail m_trail = AmendmentTrail::notKept(QString());
    QList<Event> m_events;
};

} // namespace tessaly::component
