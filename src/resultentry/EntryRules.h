#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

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

    // Why the request cannot be verified, or empty: a request without any
    // value in its rows has nothing to verify.
    static QString verificationRefusal(const QString &requestNum, const QList<RequestRow> &rows);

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
