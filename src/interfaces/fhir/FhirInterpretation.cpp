/*
 * Codes a result's reading and the analyser's flag as FHIR concepts. of() chooses the codes and
 * codeable() builds the JSON, taking the display from the Codes table. That table also decides
 * which flags are kept as they are, so adding a row changes both the displays and what passes
 * through.
 */
#include "FhirInterpretation.h"

#include <utility>

namespace tessaly::interfaces {

const QString FhirInterpretation::System = QStringLiteral("http://terminology.hl7.org/CodeSystem/v3-ObservationInterpretation");

namespace {

struct Code
{
    const char *code;
    const char *display;
};

// The displays the code system gives.
constexpr Code Codes[] = {{"H", "High"},
                          {"L", "Low"},
                          {"HH", "Critical high"},
                          {"LL", "Critical low"},
                          {"A", "Abnormal"},
                          {"AA", "Critical abnormal"},
                          {"N", "Normal"},
                          {"<", "Off scale low"},
                          {">", "Off scale high"},
                          {"POS", "Positive"},
                          {"NEG", "Negative"}};

// The match is exact and case-sensitive, so "h" is not known. The pointer leads into the constant
// table and stays valid.
const Code *known(const QString &code)
{
    for (const Code &c : Codes)
        if (code == QLatin1String(c.code))
            return &c;
    return nullptr;
}

} // namespace

QJsonObject FhirInterpretation::codeable(const QString &code, const QString &text)
{
    const Code *c = known(code);
    QJsonObject coding{{QStringLiteral("system"), System},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("display"), QString::fromLatin1(c ? c->display : "")}};
    return {{QStringLiteral("coding"), QJsonArray{coding}}, {QStringLiteral("text"), text}};
}

// The reading comes first, then the flag. A reactive result flagged H gives POS and H; a flag such
// as "*" becomes A with "*" as its text.
QJsonArray FhirInterpretation::of(const component::ResultInterpretation &interpretation, const QString &resultText)
{
    using Reading = component::ResultInterpretation::Reading;
    QJsonArray concepts;
    QStringList codes;
    if (interpretation.reading() != Reading::None) {
        const bool reactive = interpretation.reading() == Reading::Reactive;
        // A stored result text wins over the fixed words.
        const QString text = !resultText.isEmpty() ? resultText : (reactive ? QStringLiteral("REACTIVE") : QStringLiteral("NON-REACTIVE"));
        codes << (reactive ? QStringLiteral("POS") : QStringLiteral("NEG"));
        concepts.append(codeable(codes.last(), text));
    }
    const QString flag = interpretation.analyserFlag();
    if (!flag.isEmpty()) {
        const QString code = known(flag) ? flag : QStringLiteral("A");
        // Keeps a flag that repeats the reading's code, such as POS on a reactive result, from
        // adding a second concept.
        if (!codes.contains(code))
            concepts.append(codeable(code, flag));
    }
    return concepts;
}

} // namespace tessaly::interfaces
