#pragma once

#include "tessaly_interfaces_export.h"

#include "component/ResultInterpretation.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tessaly::interfaces {

// Why a request was not exported ("Request 24001 is not verified ..."); the
// export writes nothing then.
class TESSALY_INTERFACES_EXPORT ExportRefused : public std::runtime_error
{
public:
    explicit ExportRefused(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One result line of a verified request as its report prints it.
struct TESSALY_INTERFACES_EXPORT ExportedResult
{
    int rowNumber = 0;
    QString itemId;
    QString examName;
    QString value;          // the patient's value as saved (or as the analyser sent it, on a short form)
    QString unit;
    QString referenceRange; // the exam's normal value: "0.35 - 4.94", "< 1.00", "NEGATIVE"; empty when none
    QString cutOff;         // cut-off forms only
    QString resultText;     // "REACTIVE", "NON-REACTIVE"; cut-off forms only
    QString analyserFlag;
    QString remarks;
    QString priorValue;     // what the row held before the change that amended the request
    QString priorResult;

    // The row was changed by the amendment of a verified request.
    bool corrected() const { return !priorValue.isEmpty() || !priorResult.isEmpty(); }
    // The value as a number (invariant form only: the laboratory stores it so); none for a text.
    std::optional<double> number() const;
    // The one reading of the row (reactive against the cut-off, the analyser's flag).
    component::ResultInterpretation interpretation() const;
};

// A verified request as other systems are sent it: who the patient is, what
// was asked, who did and who verified the work, and its result lines (read
// from the laboratory by ExportedRequestReader). Both exports, HL7 v2 and
// FHIR, write from this one value.
struct TESSALY_INTERFACES_EXPORT ExportedRequest
{
    QString requestNum;
    QString refNum;
    QString orNum;
    QString examCode;
    QString examName;
    QString sectionId;
    QString sectionName;
    QString specimenId;
    QString specimen;
    QDateTime requestDate;

    QString hospNum;
    QString idNum;
    QString patientName; // "LAST, FIRST MIDDLE"
    QString sex;         // "M", "F" or what the laboratory keeps
    QString birthDate;   // yyyy-MM-dd, or empty
    QString ward;
    QString roomId;
    QString patientClass;
    QString doctor;

    QString laboratory;   // the hospital's name
    QString technologist; // who entered the results
    QString verifier;     // who verified them, by name
    QDateTime verifiedAt;
    bool amended = false; // a change cleared an earlier verification of these results

    QList<ExportedResult> results;

    // The surname and the given names of "LAST, FIRST MIDDLE".
    QString familyName() const;
    QString givenNames() const;
};

} // namespace tessaly::interfaces
