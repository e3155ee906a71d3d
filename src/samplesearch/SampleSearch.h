#pragma once

#include "tessaly_samplesearch_export.h"

#include <QDate>
#include <QString>

namespace tessaly::samplesearch {

// Titles and texts of the messages Show_SampleSearch may show.
namespace SampleSearchMessage {
inline const QString NoResultsPrefix = QStringLiteral("No Result(s) Found for ");
inline const QString NoResultsTitle = QStringLiteral("Results");
constexpr int NoResultsStyle = 64; // OK, information icon
inline const QString ErrorPrefix = QStringLiteral("Error: ");
constexpr int ErrorStyle = 0; // OK, no icon, the default title
}

// Opens the sample search dialog for the analyser and result date, with the
// user's search text, and returns its answer: "number|name" of the picked
// sample, or an empty text. SelectedSample is emptied first and holds the
// answer afterwards.
//
// When the analyser has no sample to list, the user is told "No Result(s)
// Found for " and the analyser's name; any other failure of the dialog
// (the laboratory among them) is shown as "Error: " and its description.
// Both give an empty answer; nothing is thrown.
//
// `requestPatient`, the name of the patient of the request the search is
// made for, lists that patient's samples first and never offers another
// patient's (frmSampleSearch::wPatientName).
TESSALY_SAMPLESEARCH_EXPORT QString Show_SampleSearch(const QDate &resultDate, const QString &instrumentId, const QString &instrumentName,
                          const QString &searchString, const QString &requestPatient = QString());

// The same with the result date as a text that reads as a date: the user's
// regional short date form, "MM/dd/yyyy" or ISO "yyyy-MM-dd". A text that
// reads as none of them fails the showing as a type mismatch.
TESSALY_SAMPLESEARCH_EXPORT QString Show_SampleSearch(const QString &resultDate, const QString &instrumentId, const QString &instrumentName,
                          const QString &searchString, const QString &requestPatient = QString());

} // namespace tessaly::samplesearch
