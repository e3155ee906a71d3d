/*
 * Turns a request number into one ExportedRequest or throws ExportRefused. The patient information
 * is read first and settles what follows: whether the request is verified and which report its
 * results come from. The hospital header, the normal values of a cut-off form and the report rows
 * are then read over the same connection. The helpers take columns by name from the row a
 * recordset stands on, so the recordset has to be positioned before they are called.
 */
#include "ExportedRequestReader.h"

#include "component/FormRules.h"
#include "component/PatientContext.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "database/Recordset.h"
#include "database/Value.h"

#include <QHash>

namespace tessaly::interfaces {

namespace {

// A column the recordset does not have reads as an empty string, which callers cannot tell from a
// blank value.
QString text(const db::Recordset &rows, const char *column)
{
    const QString name = QString::fromLatin1(column);
    return rows.hasColumn(name) ? rows.field(name).toText().trimmed() : QString();
}

std::optional<QDateTime> when(const db::Recordset &rows, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (!rows.hasColumn(name))
        return std::nullopt;
    const db::Value &value = rows.field(name);
    // The value may arrive as a date-time or as text; only the text has to be parsed.
    if (value.kind() == db::Value::Kind::DateTime)
        return value.toDateTime();
    return db::Value::parseIsoDateTime(value.toText().trimmed());
}

// The laboratory stores dates as yyyy-MM-dd (SQLite) or as a date
// (PostgreSQL, read as text with a time of 00:00:00).
QString dateOnly(const QString &text)
{
    // "2024-03-05 00:00:00" gives "2024-03-05", and an empty text stays empty.
    return text.left(10);
}

ExportedResult resultOf(const db::Recordset &rows, bool cutOffForm)
{
    ExportedResult r;
    // Read without the hasColumn check of the other fields, so both reports have to deliver this
    // column.
    r.rowNumber = int(rows.field(QStringLiteral("RowNumber")).toInteger());
    r.itemId = text(rows, "ItemID");
    r.examName = text(rows, "ExamName");
    r.unit = text(rows, "Unit");
    r.analyserFlag = text(rows, "Flag").toUpper();
    r.remarks = text(rows, "Remarks");
    // Only the cut-off branch fills the prior values, so corrected() is false for a row of a short
    // form. Its reference range is added by read(), because it comes from another query.
    if (cutOffForm) {
        r.value = text(rows, "PatientValue");
        r.cutOff = text(rows, "CutOffValue");
        r.resultText = text(rows, "result");
        r.priorValue = text(rows, "PriorValue");
        r.priorResult = text(rows, "PriorResult");
    } else {
        r.value = text(rows, "Value");
        r.referenceRange = text(rows, "NormalValue");
    }
    return r;
}

} // namespace

ExportedRequest ExportedRequestReader::read(db::Connection &conn, const QString &requestNum)
{
    const QString number = requestNum.trimmed();
    db::Recordset patient = db::LabContract::patientInformation(conn, number);
    if (patient.recordCount() == 0)
        throw ExportRefused(QStringLiteral("The laboratory does not know request %1; nothing was exported.").arg(number));
    patient.moveFirst();
    const component::PatientContext context = component::PatientContext::fromRecord(patient);
    if (!context.ResultVerified)
        throw ExportRefused(QStringLiteral("Request %1 is not verified; only verified results are sent, nothing was "
                                           "exported.")
                                .arg(number));
    // This flag picks the report, the columns resultOf reads and whether normal values are looked
    // up. A form of neither kind is therefore refused before any of that happens.
    const bool cutOffForm = component::FormRules::isCutOffForm(context.FormType, context.ValueType);
    if (!cutOffForm && !component::FormRules::isShortForm(context.FormType, context.ValueType))
        throw ExportRefused(QStringLiteral("Request %1 has form type \"%2\" and value type \"%3\", which have no "
                                           "result report; nothing was exported.")
                                .arg(number, context.FormType, context.ValueType));

    ExportedRequest request;
    request.requestNum = number;
    request.refNum = context.RefNum;
    request.orNum = context.OrNum;
    request.examCode = context.code;
    request.examName = context.ExamName;
    request.sectionId = context.SectionID;
    request.sectionName = context.LabSection;
    request.specimenId = context.SpecimenId;
    request.specimen = context.Specimen;
    request.hospNum = context.HospNum;
    request.idNum = context.IDNum;
    request.patientName = context.PatientName;
    request.sex = context.Sex;
    request.birthDate = dateOnly(context.BirthDate);
    request.ward = context.Ward;
    request.roomId = context.RoomId;
    request.patientClass = context.Class;
    request.doctor = context.Doctor;

    db::Recordset header = db::LabContract::hospitalInfo(conn);
    if (header.recordCount() > 0) {
        header.moveFirst();
        request.laboratory = text(header, "Company");
    }

    // The cut-off report prints no normal values; the exams give them.
    QHash<QString, QString> normalValues;
    // Loaded once and keyed by exam, so that the row loop needs no query of its own. If an exam
    // came twice, the later row would win.
    if (cutOffForm) {
        db::Recordset exams = db::LabContract::cutOffNormalValues(conn, number);
        for (exams.moveFirst(); !exams.eof(); exams.moveNext())
            normalValues.insert(text(exams, "ExamId"), text(exams, "NormalValue"));
    }
    db::Recordset rows = db::LabContract::resultReport(conn, number, cutOffForm);
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        // The request's own fields also come from the report rows. They are set again on each row
        // until one is kept, so they end up with the values of the first row that has a result.
        if (request.results.isEmpty()) {
            // A date that cannot be had leaves an invalid QDateTime; it does not refuse the
            // export.
            request.requestDate = when(rows, "RequestDate").value_or(QDateTime());
            request.verifiedAt = when(rows, "DateVerified").value_or(QDateTime());
            request.verifier = text(rows, "Supervisor");
            // The supervisor's name goes first; VerifiedBy stands in only when it is blank.
            if (request.verifier.isEmpty())
                request.verifier = text(rows, "VerifiedBy");
            request.technologist = text(rows, "SavedBy");
            request.amended = !text(rows, "Amended").isEmpty();
        }
        ExportedResult result = resultOf(rows, cutOffForm);
        // The row's ItemID is matched with the ExamId of the normal values; an exam without an
        // entry gets an empty range.
        if (cutOffForm)
            result.referenceRange = normalValues.value(result.itemId);
        // A short form lists every requested exam; one without a value has no result to send.
        if (!result.value.isEmpty() || !result.resultText.isEmpty())
            request.results << std::move(result);
    }
    // Checks the rows kept, since a report can have rows and still hold no value to send.
    if (request.results.isEmpty())
        throw ExportRefused(QStringLiteral("Request %1 has no results to send; nothing was exported.").arg(number));
    return request;
}

} // namespace tessaly::interfaces
