/*
 * Reads numbers and interpretations in the invariant C locale, so the machine's own locale cannot
 * change a result, and splits patient names at the first comma.
 */
#include "ExportedRequest.h"

#include <QLocale>

namespace tessaly::interfaces {

ExportRefused::ExportRefused(const QString &message) : std::runtime_error(message.toStdString()) {}

std::optional<double> ExportedResult::number() const
{
    return component::ResultInterpretation::number(value, QLocale::c());
}

component::ResultInterpretation ExportedResult::interpretation() const
{
    return component::ResultInterpretation::of(value, cutOff, analyserFlag, QLocale::c());
}

QString ExportedRequest::familyName() const
{
    const qsizetype comma = patientName.indexOf(QLatin1Char(','));
    return (comma < 0 ? patientName : patientName.left(comma)).trimmed();
}

QString ExportedRequest::givenNames() const
{
    const qsizetype comma = patientName.indexOf(QLatin1Char(','));
    // A name without a comma counts wholly as the family name, which leaves nothing here.
    return comma < 0 ? QString() : patientName.mid(comma + 1).trimmed();
}

} // namespace tessaly::interfaces
