#include "EntryRules.h"

#include "automation/AutomationError.h"
#include "component/FormRules.h"
#include "component/PatientContext.h"
#include "component/SessionState.h"

namespace tessaly::resultentry {

const QString EntryRules::ValuesNotSavedNote =
    QStringLiteral("Values are the analyser's as downloaded: this form records no typed value.");
const QString EntryRules::RemarksSavedNote = QStringLiteral("Saved with every result row of this request.");
const QString EntryRules::RemarksNotSavedNote = QStringLiteral("This form records no remarks.");
const QString EntryRules::OtherPatientTitle = QStringLiteral("Another Patient's Sample?");
const QString EntryRules::UnknownRequestText =
    QStringLiteral("The laboratory does not know request %1: nothing can be saved or verified for it.");
const QString EntryRules::UnknownRequestTitle = QStringLiteral("Unknown Request");

namespace {

QString folded(const QString &name)
{
    QString letters;
    for (const QChar c : name.toCaseFolded())
        if (c.isLetterOrNumber())
            letters.append(c);
    return letters;
}

} // namespace

QString EntryRules::windowTitle(const QString &requestNum, const component::PatientContext &context)
{
    QString title = QStringLiteral("Result Entry - Request %1").arg(requestNum.trimmed());
    const QString patient = context.PatientName.trimmed();
    const QString hospNum = context.HospNum.trimmed();
    if (!patient.isEmpty())
        title += QStringLiteral(" - ") + patient;
    if (!hospNum.isEmpty())
        title += QStringLiteral(" (") + hospNum + QStringLiteral(")");
    return title;
}

QString EntryRules::accessionNumberRequired(const QString &requestNum)
{
    return QStringLiteral("You have to fill-in the ACCESSION NUMBER of request %1 first.").arg(requestNum.trimmed());
}

bool EntryRules::valuesAreSaved(const QString &formType, const QString &valueType)
{
    return component::FormRules::isCutOffForm(formType, valueType);
}

bool EntryRules::samePatient(const QString &a, const QString &b)
{
    const QString left = folded(a);
    return !left.isEmpty() && left == folded(b);
}

QString EntryRules::otherPatientQuestion(const QString &sampleNum, const QString &samplePatient,
                                         const QString &requestPatient)
{
    return QStringLiteral("Sample %1 belongs to %2, but this request is %3's.\r\n"
                          "Take the sample's results over into this request anyway?")
        .arg(sampleNum.trimmed(), samplePatient.trimmed(), requestPatient.trimmed());
}

QString EntryRules::verificationRefusal(const QString &requestNum, const QList<RequestRow> &rows)
{
    for (const RequestRow &row : rows)
        if (!row.value.trimmed().isEmpty())
            return {};
    return QStringLiteral("Request %1 holds no result value: there is nothing to verify.").arg(requestNum.trimmed());
}

bool EntryRules::hasRememberedEntry(const component::SessionState &session)
{
    return session.LastReported != 0.0 || session.LastSubmitted != 0.0 || session.LastLRALogged != 0.0;
}

void EntryRules::requireDateTime(const QDateTime &value, const QString &what)
{
    // The date and time count, not whether the local zone has such a moment:
    // 02:30 on the night the clocks go forward is a time a person may enter.
    if (value.date().isValid() && value.time().isValid() && value.date() != QDate(1899, 12, 30))
        return;
    throw automation::AutomationError(automation::ErrorNumber::InvalidProcedureCall,
                                      QStringLiteral("%1 is not set (30 December 1899); enter the real date.").arg(what));
}

} // namespace tessaly::resultentry
