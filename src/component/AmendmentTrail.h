#pragma once

#include "tessaly_component_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::db {
class Connection;
class Recordset;
} // namespace tessaly::db

namespace tessaly::component {

// The change trail the laboratory keeps of a request's saved result rows
// (tbLabResultChange, written by the laboratory's own triggers, whichever
// program made the change). A laboratory without the table keeps none: the
// trail then reads as not kept and holds nothing.
class TESSALY_COMPONENT_EXPORT AmendmentTrail
{
public:
    struct Change
    {
        int rowNumber = 0;
        bool removed = false;
        QString itemId;
        QString examName;
        QString oldValue, newValue;
        QString oldResult, newResult;
        QString oldCutOff, newCutOff;
        QString oldRemarks, newRemarks;
        QString employeeCode; // empty: made by another program than the result entry
        QString employeeName;
        QString databaseUser;
        bool wasVerified = false; // the change cleared a verification
        QString dateChanged;      // yyyy-MM-dd HH:mm:ss
        // Why the employee amended verified results; empty for any other
        // change, and in a laboratory that keeps no reasons.
        QString reason;

        // "value 8.40 -> 12.40; result NON-REACTIVE -> REACTIVE"
        QString differences() const;
        // "MT001 (JOANA SILVA, RMT)", or "another program (database user lab)"
        QString madeBy() const;
    };

    static bool isKept(db::Connection &conn);
    static AmendmentTrail read(db::Connection &conn, const QString &requestNum);
    static AmendmentTrail fromRows(const QString &requestNum, db::Recordset rows);
    static AmendmentTrail notKept(const QString &requestNum);

    bool kept() const { return m_kept; }
    const QList<Change> &changes() const { return m_changes; }
    // A change cleared a verification: the request's next report is an amended one.
    bool amended() const;

    // The trail as lines of text, oldest change first.
    QStringList lines() const;
    // Its first line: how many changes, whether one amended the request.
    QString summary() const;
    // The lines of one change: when, which row, who and why; then what changed.
    static QStringList linesOf(const Change &change);

private:
    QString m_requestNum;
    bool m_kept = false;
    QList<Change> m_changes;
};

} // namespace tessaly::component
