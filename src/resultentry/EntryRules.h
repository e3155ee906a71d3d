#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestRow.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly::component {
struct PatientContext;
struct SessionState;
}

namespace tessaly::resultentry {

// The small decisions that keep a technologist from losing or misplacing
// results: whose request the window shows, whether typed values are kept,
// whether a sample belongs to the request's patient, whether there is
// anything to verify, and which date-times may be saved.
class TESSALY_RESULTENTRY_EXPORT EntryRules
{
public:
    // The window's title: the request and its patient.
    static QString windowTitle(const QString &requestNum, const component::PatientContext &context);
    // What the accession number's check asks for, naming the request.
    static QString accessionNumberRequired(const QString &requestNum);

    // Whether the form's save records the values of the grid (the cut-off
    // forms); on the others the values are the analyser's as downloaded.
    static bool valuesAreSaved(const QString &formType, const QString &valueType);
    // Whether the save keeps the grid's values as typed by hand: on a short
    // form once the user chose to enter the results by hand (no sample was
    // found) and has not taken downloaded results over since. The laboratory
    // keeps them apart (Lab_SaveShortFormResult) and the short-form report
    // prints them; taken-over values stay the analyser's.
    static bool keepsTypedValues(const QString &formType, const QString &valueType, bool enteredByHand);
    static const QString ValuesNotSavedNote;
    static const QString RemarksSavedNote;
    static const QString RemarksNotSavedNote;

    // Two patient names name the same patient: compared without case, blanks
    // and punctuation. An empty name names nobody and matches nothing.
    static bool samePatient(const QString &a, const QString &b);
    static QString otherPatientQuestion(const QString &sampleNum, const QString &samplePatient,
                                        const QString &requestPatient);
    static constexpr int OtherPatientStyle = 292; // Yes/No, question, No the default
    static const QString OtherPatientTitle;

    // Asked before results on screen that are not saved are dropped.
    static QString unsavedResultsQuestion(const QString &requestNum);
    static constexpr int UnsavedResultsStyle = 292; // Yes/No, question, No the default
    static const QString UnsavedResultsTitle;
    // The analyser names other requests than the window's for results of
    // this request's exams (requests of one order asking for the same exam):
    // the question names them and the window's request, which is the only
    // request a save writes.
    static QString otherRequestQuestion(const QString &sampleNum, const QStringList &otherRequests,
                                        const QString &windowRequest);
    static const QString OtherRequestTitle;

    // Why the request cannot be verified, or empty: a request without any
    // value or result in its rows has nothing to verify.
    static QString verificationRefusal(const QString &requestNum, const QList<RequestRow> &rows);

    // The reason an amendment of verified results is saved with: the typed
    // text without blanks around it; none when nothing else is left, so an
    // amendment always says why.
    static std::optional<QString> amendmentReason(const QString &typed);
    static QString amendmentQuestion(const QString &requestNum);
    static const QString AmendmentTitle;
    static constexpr int AmendmentReasonMaxLength = 200;

    // Whether an earlier save on the thread left values for the next window.
    static bool hasRememberedEntry(const component::SessionState &session);

    // The zero automation date-time (30 December 1899) stands for "never
    // set"; a save refuses it rather than record it. Throws AutomationError
    // naming the picker.
    static void requireDateTime(const QDateTime &value, const QString &what);

    static const QString UnknownRequestText;
    static const QString UnknownRequestTitle;
};

} // namespace tessaly::resultentry
