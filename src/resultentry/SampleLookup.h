#pragma once

#include "tessaly_resultentry_export.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly::db {
class Connection;
class Recordset;
}
namespace tessaly::resultentry {

// What names one sample's downloaded results in the analyser result
// procedure: result date, analyser, sample number, patient name and the
// request's RefNum.
struct TESSALY_RESULTENTRY_EXPORT SampleKey
{
    QDate resultDate;
    QString instrumentId;
    QString sampleNum;
    QString patientName;
    QString refNum;
};

// The sample search dialog's answer "number|name" taken apart.
struct TESSALY_RESULTENTRY_EXPORT PickedSample
{
    QString sampleNum;
    QString patientName;

    bool operator==(const PickedSample &) const = default;
};

// Opens the sample search and returns its answer (Show_SampleSearch).
using SampleSearch = std::function<QString(const QDate &resultDate, const QString &instrumentId,
                                           const QString &instrumentName, const QString &searchString)>;

// Carries out one laboratory call of the lookup: the window's runs it on a
// worker thread while the window repaints and holds its input off
// (widgets::BusyCall). The call touches no widget.
using LaboratoryWait = std::function<void(const std::function<void()> &call)>;

// What the lookup needs beyond the controls.
struct TESSALY_RESULTENTRY_EXPORT SampleLookupContext
{
    db::Connection *conn = nullptr;
    LaboratoryWait wait; // none: each call runs right here
    QString instrumentId;   // the window's, as the settings hold it
    QString instrumentName;
    QString refNum;         // the request's RefNum
    QDate today;            // the date a result date may not pass
    SampleSearch showSampleSearch;
};

class SampleLookupView;

// Looking up another sample's downloaded results from the result-entry
// window: the result-date check, the sample search when the box holds no
// sample number, the not-found question with its manual entry, and the
// load of the sample's results (mode 1 of sp_InstrumentGetAxsymSample).
class TESSALY_RESULTENTRY_EXPORT SampleLookup
{
public:
    // Where the lookup was started: Enter in the sample number box, or the
    // sample search button "...".
    enum class Trigger { SampleBox, SearchButton };

    enum class Outcome {
        InvalidDate,        // told the user; nothing looked up
        NumberAlreadyThere, // the box names the sample shown: no dialog, no query
        ManualEntry,        // nothing found, the user chose to type the results
        NotFound,           // nothing found, the user declined
        Loaded,             // the sample's results are in the grid
        NothingDownloaded,  // the sample has no results; the grid holds its header row only
        Failed,             // the laboratory failed; the user was told
    };

    // What the lookup does next, decided from what the window holds.
    enum class Step {
        RefuseDate,   // tell the user the result date is invalid, and stop
        KeepNumber,   // the box names the sample the grid shows: stop
        FindNumber,   // the box holds another sample's number: find it in the day's list
        OpenSearch,   // let the user pick a sample in the sample search
        AskNotFound,  // no sample: ask whether to enter the results by hand
        LoadSample,   // load the sample's results (mode 1)
        EnterByHand,  // copy the exam list for typing
        Stop,
    };
    // Before anything is looked up: the result-date rule, then what the box
    // holds. Enter on the sample the downloaded grid shows (`shownSample`)
    // does nothing; Enter on another number looks that sample up at once;
    // anything else, and the search button always, opens the sample search,
    // so that a wrong sample never blocks looking up the right one.
    static Step firstStep(const QDate &resultDate, const QDate &today, const QString &sampleText,
                          const QString &shownSample, Trigger trigger);
    // Whether the box's text names the sample shown (blanks around it aside).
    static bool namesShownSample(const QString &sampleText, const QString &shownSample);
    // The text the sample search opens with: the box's, except when the box
    // names the sample shown, whose search would list that sample alone.
    static QString searchText(const QString &sampleText, const QString &shownSample);
    // The row of the day's sample list (sp_InstrumentGetHemaSampleNum) whose
    // sample number, without surrounding blanks, is `sampleNum`; none when
    // no row is.
    static std::optional<PickedSample> listedSample(const db::Recordset &samples, const QString &sampleNum);
    // After the sample search has answered and its pick has been shown.
    static Step stepAfterSearch(const QString &sampleText);
    // After the not-found question.
    static Step stepAfterNotFound(int answer);

    static const QString InvalidDateText;
    static constexpr int InvalidDateStyle = 48; // OK, exclamation
    static const QString InvalidDateTitle;
    static const QString NotFoundText;
    static constexpr int NotFoundStyle = 292; // Yes/No, question, No the default
    static const QString NotFoundTitle;
    static constexpr int FailureStyle = 16; // OK, critical
    static const QString FailureTitle;

    // Valid when the calendar date is not later than today's.
    static bool isResultDateValid(const QDate &resultDate, const QDate &today);
    // Whether the text, without surrounding blanks, is a number: plain
    // digits with an optional sign, decimal point and exponent, or a number
    // written under `locale` (its decimal and group separators). Infinity
    // and "not a number" are not numbers here.
    static bool readsAsNumber(const QString &text, const QLocale &locale = QLocale());
    // "number|name" taken apart at the "|" (later pieces are not used);
    // nothing when the answer holds no "|".
    static std::optional<PickedSample> splitPick(const QString &answer);

    // The sample's downloaded results (mode "1"), the analyser without
    // surrounding blanks, the date as "MM/dd/yyyy".
    static db::Recordset sampleResults(db::Connection &conn, const SampleKey &key);
    // The `result` of the last row whose ItemID, without surrounding blanks,
    // equals `itemId` without them, case included; empty when none does.
    static QString matchSampleResult(const db::Recordset &rows, const QString &itemId);
    // Get_SampleResult: the match among the rows of a fresh mode "4" call.
    static QString Get_SampleResult(db::Connection &conn, const SampleKey &key, const QString &itemId);

    // The key as the window holds it at this moment.
    static SampleKey keyFrom(const SampleLookupView &view, const QString &instrumentId, const QString &refNum);

    // The lookup from cmdSearchSampleNum or Enter in txtSampleNum, carried
    // out step by step on the window. A failing load is shown as a message
    // box with its description (style 16, title "Result Entry"); what was
    // done before it stays and the date is not locked. Whenever no sample is
    // found, the downloaded grid is emptied before the not-found question:
    // it never shows a sample its box does not name.
    static Outcome run(SampleLookupView &view, const SampleLookupContext &context, bool &dlResultsUsed,
                       Trigger trigger = Trigger::SampleBox);

private:
    // The typed number's sample shown as picked (LoadSample), or none listed
    // (AskNotFound); a failing laboratory throws.
    static Step pickTypedSample(SampleLookupView &view, const SampleLookupContext &context, const QDate &resultDate);
    // The sample search's answer shown; the step its pick leads to.
    static Step pickFromSearch(SampleLookupView &view, const SampleLookupContext &context, const QDate &resultDate);
};

} // namespace tessaly::resultentry
