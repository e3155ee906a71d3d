#pragma once

#include "tessaly_component_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::db {
class Recordset;
}

namespace tessaly::component {

// One critical value of a request as the laboratory keeps it
// (tbLabCriticalCall): opened when the value was found in its exam's
// critical range, completed when the technologist recorded whom they told,
// at which number, when, by which means and whether the value was read back.
// An open one keeps the report from being verified.
struct TESSALY_COMPONENT_EXPORT CriticalCall
{
    // The means the record offers, as stored.
    static const QStringList Means;

    qint64 callId = 0;
    QString requestNum;
    QString itemId;
    QString examName;
    QString patientValue;
    QString criticalLow, criticalHigh;
    QDateTime dateOpened;
    QString openedBy, openedByName;
    QString calledName;
    QString calledNumber;
    QDateTime dateCalled;
    QString means;
    bool readBack = false;
    QString recordedBy, recordedByName;
    QDateTime dateRecorded;
    // The request's saved row holds this value still; a value changed before
    // anyone was told of it is no critical value to call about.
    bool standing = true;

    // The current row of `rows` (the columns of LabContract::criticalCalls).
    static CriticalCall fromRow(const db::Recordset &rows);
    static QList<CriticalCall> allOf(db::Recordset rows);

    bool isOpen() const { return !dateRecorded.isValid(); }
    // Open, and about a value that stands: it keeps the report from being verified.
    bool awaitsCall() const { return isOpen() && standing; }

    // "POTASSIUM 6.90"
    QString valueNamed() const;
    // What the report prints: "Critical value telephoned to DR. ELENA MARSH at
    // 09:32 by JOANA SILVA, RMT, read back"; empty while open.
    QString reportSentence() const;
    // The report's sentence from the parts the report procedures return
    // (the time as "HH:mm"): "Critical value telephoned to ... at 09:32 by
    // ..., read back".
    static QString sentence(const QString &means, const QString &calledName, const QString &timeCalled,
                            const QString &recorder, bool readBack);
    // How long it has stood open at `now`: "45 min", "2 h 05 min", "3 d 4 h".
    QString ageAt(const QDateTime &now) const;
    // The lines of the request's history.
    QStringList historyLines() const;

    // Why the completed record cannot be kept, naming what it lacks; empty
    // when it is complete. `now` bounds the time of the call.
    static QString missingOf(const QString &calledName, const QString &calledNumber, const QString &means,
                             const QDateTime &dateCalled, const QDateTime &now);
    // Why a report with these records may not be verified; empty when none is open.
    static QString verificationRefusal(const QString &requestNum, const QList<CriticalCall> &calls);

private:
    QString recorder() const;
};

} // namespace tessaly::component
