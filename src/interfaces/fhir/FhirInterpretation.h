#pragma once

#include "tessaly_interfaces_export.h"

#include "component/ResultInterpretation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tessaly::interfaces {

// Observation.interpretation of a result, coded in
// http://terminology.hl7.org/CodeSystem/v3-ObservationInterpretation: the
// cut-off form's reactive reading as POS, non-reactive as NEG; the analyser's
// H, L, HH, LL, A, AA, N, < and > as the same codes, any other flag as A.
// One concept per code, its text the letters the report prints.
class TESSALY_INTERFACES_EXPORT FhirInterpretation
{
public:
    static const QString System;

    static QJsonArray of(const component::ResultInterpretation &interpretation, const QString &resultText);

private:
    static QJsonObject codeable(const QString &code, const QString &text);
};

} // namespace tessaly::interfaces
