/*
 * Turns one exported request into a FHIR Bundle as JSON. of() first works out the urn of each
 * person and of the laboratory into a People, then builds the resources, which point to one
 * another through those urns. An empty urn means that there is no such entry, so an entry and the
 * references to it must be decided by the same test. The helper functions each build one JSON
 * fragment and keep no state. write() only serialises what of() returns.
 */
#include "FhirBundle.h"

#include "FhirInterpretation.h"
#include "interfaces/ExportedRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace tessaly::interfaces {

const QString FhirBundle::ExamSystem = QStringLiteral("urn:tessaly:laboratory:exam");
const QString FhirBundle::RequestSystem = QStringLiteral("urn:tessaly:laboratory:request");

namespace {

using Object = QJsonObject;
using Array = QJsonArray;

// The names of the bundle's entries: version 5 identities in a namespace of
// the laboratory's exports.
const QUuid Namespace = QUuid::fromString(QStringLiteral("{6f1c2a8e-4b1d-5c3e-9a77-0d2b8e4f6a10}"));

// A version 5 UUID is a hash of namespace and name, so equal names give equal urns. Changing
// Namespace or the path strings put together in of() changes the identities that later exports
// give to the same request.
QString urn(const QString &name)
{
    return QStringLiteral("urn:uuid:") + QUuid::createUuidV5(Namespace, name).toString(QUuid::WithoutBraces);
}

// `fullUrl` must be the same string that entry() gets for the target, or the reference points to
// nothing in the bundle.
Object reference(const QString &fullUrl, const QString &display = {})
{
    Object r{{QStringLiteral("reference"), fullUrl}};
    if (!display.isEmpty())
        r.insert(QStringLiteral("display"), display);
    return r;
}

// The display goes in twice, as the coding's display and as the concept's text; when empty, both
// are left out.
Object codeable(const QString &system, const QString &code, const QString &display)
{
    Object coding{{QStringLiteral("system"), system}, {QStringLiteral("code"), code}};
    if (!display.isEmpty())
        coding.insert(QStringLiteral("display"), display);
    Object c{{QStringLiteral("coding"), Array{coding}}};
    if (!display.isEmpty())
        c.insert(QStringLiteral("text"), display);
    return c;
}

// Case and surrounding blanks are ignored, so " f" gives "female"; an empty or other value gives
// "unknown".
QString gender(const QString &sex)
{
    const QString s = sex.trimmed().toUpper();
    if (s == QLatin1String("M"))
        return QStringLiteral("male");
    if (s == QLatin1String("F"))
        return QStringLiteral("female");
    return QStringLiteral("unknown");
}

Object patient(const ExportedRequest &request)
{
    Object name{{QStringLiteral("text"), request.patientName}};
    if (!request.familyName().isEmpty())
        name.insert(QStringLiteral("family"), request.familyName());
    // Each given name is an array element of its own: "Anna Maria" becomes ["Anna", "Maria"].
    // Skipping empty parts keeps double spaces from adding empty names.
    const QStringList given = request.givenNames().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!given.isEmpty())
        name.insert(QStringLiteral("given"), Array::fromStringList(given));
    Object p{{QStringLiteral("resourceType"), QStringLiteral("Patient")},
             {QStringLiteral("identifier"),
              Array{Object{{QStringLiteral("type"), codeable(QStringLiteral("http://terminology.hl7.org/CodeSystem/v2-0203"),
                                                           QStringLiteral("MR"), QStringLiteral("Medical record number"))},
                           {QStringLiteral("value"), request.hospNum}}}},
             {QStringLiteral("name"), Array{name}},
             {QStringLiteral("gender"), gender(request.sex)}};
    if (!request.birthDate.isEmpty())
        p.insert(QStringLiteral("birthDate"), request.birthDate);
    return p;
}

Object practitioner(const QString &name)
{
    return {{QStringLiteral("resourceType"), QStringLiteral("Practitioner")},
            {QStringLiteral("name"), Array{Object{{QStringLiteral("text"), name}}}}};
}

Object organization(const QString &name)
{
    return {{QStringLiteral("resourceType"), QStringLiteral("Organization")}, {QStringLiteral("name"), name}};
}

// A range as the laboratory writes it: "0.35 - 4.94" has a low and a high,
// "<= 5" a high, ">= 10.00" a low; "< 1.00" and any other text are kept as
// text only (FHIR's limits include themselves).
Object referenceRange(const QString &range, const QString &unit)
{
    Object r{{QStringLiteral("text"), range}};
    const auto quantity = [&unit](const QString &number) {
        Object q{{QStringLiteral("value"), number.toDouble()}};
        if (!unit.isEmpty())
            q.insert(QStringLiteral("unit"), unit);
        return q;
    };
    // The patterns are anchored at both ends, so a range with more text around it, such as "0.35 -
    // 4.94 fasting", gets no limits. The optional minus lets "-5 - -1" read as low -5 and high -1.
    static const QRegularExpression between(QStringLiteral(R"(^\s*(-?[0-9]+(?:\.[0-9]+)?)\s*-\s*(-?[0-9]+(?:\.[0-9]+)?)\s*$)"));
    static const QRegularExpression atMost(QStringLiteral(R"(^\s*<=\s*(-?[0-9]+(?:\.[0-9]+)?)\s*$)"));
    static const QRegularExpression atLeast(QStringLiteral(R"(^\s*>=\s*(-?[0-9]+(?:\.[0-9]+)?)\s*$)"));
    // The original text is already in `r`, so a range that matches none of the patterns still
    // reaches the reader.
    if (const auto m = between.match(range); m.hasMatch()) {
        r.insert(QStringLiteral("low"), quantity(m.captured(1)));
        r.insert(QStringLiteral("high"), quantity(m.captured(2)));
    } else if (const auto m = atMost.match(range); m.hasMatch()) {
        r.insert(QStringLiteral("high"), quantity(m.captured(1)));
    } else if (const auto m = atLeast.match(range); m.hasMatch()) {
        r.insert(QStringLiteral("low"), quantity(m.captured(1)));
    }
    return r;
}

// Called for corrected results only. A prior value of 4.1 and a prior result of H give "Corrected
// after verification; prior value 4.1, result H".
QString priorNote(const ExportedResult &result)
{
    QStringList prior;
    if (!result.priorValue.isEmpty())
        prior << QStringLiteral("value %1").arg(result.priorValue);
    if (!result.priorResult.isEmpty())
        prior << QStringLiteral("result %1").arg(result.priorResult);
    return QStringLiteral("Corrected after verification; prior %1").arg(prior.join(QStringLiteral(", ")));
}

// Holds the full URLs of the entries, not names; an empty string stands for an entry the bundle
// doesn't have. The names shown beside the references come from the request.
struct People
{
    QString patient, laboratory, technologist, verifier;
};

// Shared by the report and the observations. The verifier is left to the callers, since the report
// names that person as its interpreter and an observation lists them among its performers.
Array performers(const ExportedRequest &request, const People &people)
{
    Array a;
    if (!people.laboratory.isEmpty())
        a.append(reference(people.laboratory, request.laboratory));
    if (!people.technologist.isEmpty())
        a.append(reference(people.technologist, request.technologist));
    return a;
}

// Builds the Observation of one result row. Dates, subject and people come from the request, as
// the rows share them; value, notes and range come from the row. Optional elements are inserted
// only when they have content.
Object observation(const ExportedRequest &request, const ExportedResult &result, const People &people)
{
    Object o{{QStringLiteral("resourceType"), QStringLiteral("Observation")},
             {QStringLiteral("status"), result.corrected() ? QStringLiteral("corrected") : QStringLiteral("final")},
             {QStringLiteral("category"),
              Array{codeable(QStringLiteral("http://terminology.hl7.org/CodeSystem/observation-category"),
                            QStringLiteral("laboratory"), QStringLiteral("Laboratory"))}},
             {QStringLiteral("code"), codeable(FhirBundle::ExamSystem, result.itemId, result.examName)},
             {QStringLiteral("subject"), reference(people.patient, request.patientName)}};
    if (request.requestDate.isValid())
        o.insert(QStringLiteral("effectiveDateTime"), FhirBundle::dateTime(request.requestDate));
    if (request.verifiedAt.isValid())
        o.insert(QStringLiteral("issued"), FhirBundle::dateTime(request.verifiedAt));
    Array performer = performers(request, people);
    if (!people.verifier.isEmpty())
        performer.append(reference(people.verifier, request.verifier));
    // FHIR's JSON form allows no empty arrays, so this array, the interpretation and the notes are
    // each tested before they go in.
    if (!performer.isEmpty())
        o.insert(QStringLiteral("performer"), performer);
    // An Observation may hold one value only, hence the either-or: a result that reads as a number
    // becomes a quantity with its unit, other text a string. With neither, no value is written,
    // and the unit of a text value is not written either.
    if (const std::optional<double> number = result.number()) {
        Object quantity{{QStringLiteral("value"), *number}};
        if (!result.unit.isEmpty())
            quantity.insert(QStringLiteral("unit"), result.unit);
        o.insert(QStringLiteral("valueQuantity"), quantity);
    } else if (!result.value.isEmpty()) {
        o.insert(QStringLiteral("valueString"), result.value);
    }
    const Array interpretation = FhirInterpretation::of(result.interpretation(), result.resultText);
    if (!interpretation.isEmpty())
        o.insert(QStringLiteral("interpretation"), interpretation);
    // The remarks and the note on a correction are separate notes, remarks first.
    Array notes;
    if (!result.remarks.isEmpty())
        notes.append(Object{{QStringLiteral("text"), result.remarks}});
    if (result.corrected())
        notes.append(Object{{QStringLiteral("text"), priorNote(result)}});
    if (!notes.isEmpty())
        o.insert(QStringLiteral("note"), notes);
    if (!result.referenceRange.isEmpty())
        o.insert(QStringLiteral("referenceRange"), Array{referenceRange(result.referenceRange, result.unit)});
    return o;
}

Object entry(const QString &fullUrl, const Object &resource)
{
    return {{QStringLiteral("fullUrl"), fullUrl}, {QStringLiteral("resource"), resource}};
}

} // namespace

// Qt writes no offset for a plain local time in ISO format. Converting to a fixed offset from UTC
// keeps the same moment and clock reading but makes the offset appear. Fractions of a second are
// dropped.
QString FhirBundle::dateTime(const QDateTime &when)
{
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject FhirBundle::of(const ExportedRequest &request, const QDateTime &now)
{
    // The request number is the root of each entry's name, so two requests share no patient or
    // practitioner identity, even for the same person.
    const QString base = QStringLiteral("request/") + request.requestNum;
    People people;
    people.patient = urn(base + QStringLiteral("/patient"));
    if (!request.laboratory.isEmpty())
        people.laboratory = urn(base + QStringLiteral("/laboratory"));
    if (!request.technologist.isEmpty())
        people.technologist = urn(base + QStringLiteral("/technologist"));
    // When one person did both jobs the two urns are equal, and the test further down then adds a
    // single Practitioner entry for both.
    if (!request.verifier.isEmpty())
        people.verifier = request.verifier == request.technologist ? people.technologist
                                                                    : urn(base + QStringLiteral("/verifier"));

    Array entries{entry(people.patient, patient(request))};
    if (!people.laboratory.isEmpty())
        entries.append(entry(people.laboratory, organization(request.laboratory)));
    if (!people.technologist.isEmpty())
        entries.append(entry(people.technologist, practitioner(request.technologist)));
    // Comparing urns and not names keeps this in step with the choice above; a second entry under
    // the same full URL would make references to it ambiguous.
    if (!people.verifier.isEmpty() && people.verifier != people.technologist)
        entries.append(entry(people.verifier, practitioner(request.verifier)));

    // The observations are held back in an array of their own, because the report needs the
    // references to them but comes before them in the bundle.
    Array results;
    Array observations;
    for (const ExportedResult &result : request.results) {
        // The row number tells the results of a request apart, so it must be unique within the
        // request; two rows with the same number would get the same urn.
        const QString fullUrl = urn(base + QStringLiteral("/result/%1").arg(result.rowNumber));
        results.append(reference(fullUrl, result.examName));
        observations.append(entry(fullUrl, observation(request, result, people)));
    }

    // The report carries two categories: the general laboratory code and the laboratory's own
    // section, whose code system is ExamSystem with ":section" added. Its status follows
    // request.amended, while each observation decides on "corrected" by its own row.
    Object report{{QStringLiteral("resourceType"), QStringLiteral("DiagnosticReport")},
                  {QStringLiteral("identifier"),
                   Array{Object{{QStringLiteral("system"), RequestSystem}, {QStringLiteral("value"), request.requestNum}}}},
                  {QStringLiteral("status"), request.amended ? QStringLiteral("amended") : QStringLiteral("final")},
                  {QStringLiteral("category"),
                   Array{codeable(QStringLiteral("http://terminology.hl7.org/CodeSystem/v2-0074"), QStringLiteral("LAB"),
                                 QStringLiteral("Laboratory")),
                         codeable(ExamSystem + QStringLiteral(":section"), request.sectionId, request.sectionName)}},
                  {QStringLiteral("code"), codeable(ExamSystem, request.examCode, request.examName)},
                  {QStringLiteral("subject"), reference(people.patient, request.patientName)},
                  {QStringLiteral("result"), results}};
    // An invalid date is left out, not written as an empty string.
    if (request.requestDate.isValid())
        report.insert(QStringLiteral("effectiveDateTime"), dateTime(request.requestDate));
    if (request.verifiedAt.isValid())
        report.insert(QStringLiteral("issued"), dateTime(request.verifiedAt));
    const Array performer = performers(request, people);
    if (!performer.isEmpty())
        report.insert(QStringLiteral("performer"), performer);
    // The verifier appears here and not among the report's performers.
    if (!people.verifier.isEmpty())
        report.insert(QStringLiteral("resultsInterpreter"), Array{reference(people.verifier, request.verifier)});

    entries.append(entry(urn(base + QStringLiteral("/report")), report));
    for (const QJsonValue &o : observations)
        entries.append(o);

    // The bundle's identifier joins the request number and the time of export, so request 1234
    // written at 09:30:00 on 4 January 2027 gives "1234-20270104093000". It changes with each
    // second, whereas the entries' urns stay the same from one export to the next. Its digits
    // follow the time zone `now` is given in.
    return {{QStringLiteral("resourceType"), QStringLiteral("Bundle")},
            {QStringLiteral("identifier"),
             Object{{QStringLiteral("system"), RequestSystem},
                    {QStringLiteral("value"), request.requestNum + QLatin1Char('-') + now.toString(QStringLiteral("yyyyMMddHHmmss"))}}},
            {QStringLiteral("type"), QStringLiteral("collection")},
            {QStringLiteral("timestamp"), dateTime(now)},
            {QStringLiteral("entry"), entries}};
}

QByteArray FhirBundle::write(const ExportedRequest &request, const QDateTime &now)
{
    return QJsonDocument(of(request, now)).toJson(QJsonDocument::Indented);
}

} // namespace tessaly::interfaces
