#pragma once

#include "tessaly_resultentry_export.h"

#include <QDateTime>
#include <QString>

namespace tessaly::db {
class Connection;
}

namespace tessaly::resultentry {

// The line at the foot of the result-entry window that says what happened
// to the request: how it stands when the window opens (verified, by whom and
// when; amended after a verification) and what the last step did (saved,
// how many results, when and by whom). Plain texts, read from the
// laboratory where they need it; the window only shows them.
class TESSALY_RESULTENTRY_EXPORT EntryStatus
{
public:
    // What the laboratory says of a request's verification.
    struct Standing
    {
        bool verified = false;
        QString verifiedBy;      // a name, or the code where the laboratory knows no name
        QDateTime verifiedOn;    // invalid when unknown
        bool amended = false;    // changed after a verification, not verified since
        QString amendedBy;       // "MT001 (JOANA SILVA, RMT)", "another program (...)"
        QDateTime amendedOn;
    };

    // "Saved 3 results of request 24001 at 09:12 by JOANA SILVA, RMT"
    static QString saved(int results, const QString &requestNum, const QDateTime &at, const QString &by);
    // A save that found every row as the laboratory holds it wrote nothing:
    // "Nothing to save at 09:12: the laboratory holds request 24002 as shown"
    static QString nothingToSave(const QString &requestNum, const QDateTime &at);
    // "Sample 205 of DVOŘÁKOVÁ ŽOFIE: 1 downloaded result"
    static QString lookedUp(const QString &sampleNum, const QString &patientName, int downloaded);
    // "Took over sample 101: values in 3 of 3 rows"
    static QString takenOver(const QString &sampleNum, int valuedRows, int rows);
    // "Take-over of sample 101 undone"
    static QString undone(const QString &sampleNum);
    // After Yes to the manual entry: "No sample of request 24005: type its
    // results", or, where the typed values would not be kept, that they are not.
    static QString manualEntry(const QString &requestNum, bool typedValuesKept);
    // "Verified by GRACE ADEYEMI, RMT on 2027-01-04 09:30 — saving is locked"
    static QString verified(const Standing &standing, bool saveLocked);
    // "Amended after verification on 2027-01-04 10:05 by another program — to be verified again"
    static QString amended(const Standing &standing);
    // The opening line: verified, amended, or nothing to say.
    static QString opening(const Standing &standing, bool saveLocked);

    // The request's standing as the laboratory records it; `verified` is the
    // request context's flag. A laboratory without the verification or
    // change tables gives what the flag says and nothing more.
    static Standing read(db::Connection &conn, const QString &requestNum, bool verified);
    // The employee's name as the laboratory's personnel list has it, else
    // the name the host gave, else the code.
    static QString employeeName(db::Connection &conn, const QString &employeeCode, const QString &hostName);
};

} // namespace tessaly::resultentry
