#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace tessaly::interfaces {

struct ExportedRequest;

// The verified results of one request as a FHIR R4 Bundle (type collection):
// the Patient, the laboratory (Organization), the technologist and the
// verifier (Practitioner), one DiagnosticReport for the request and one
// Observation per result. Entries refer to each other by urn:uuid full URLs,
// derived from the request number so that the same request gives the same
// identities each time.
class TESSALY_INTERFACES_EXPORT FhirBundle
{
public:
    // Local code systems of the laboratory's exams and request numbers.
    static const QString ExamSystem;
    static const QString RequestSystem;

    // `now` is the Bundle's timestamp.
    static QJsonObject of(const ExportedRequest &request, const QDateTime &now);
    static QByteArray write(const ExportedRequest &request, const QDateTime &now);

    // A FHIR dateTime/instant with its offset ("2027-01-04T09:30:00+01:00").
    static QString dateTime(const QDateTime &when);
};

} // namespace tessaly::interfaces
