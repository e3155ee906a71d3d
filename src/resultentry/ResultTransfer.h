#pragma once

#include "tessaly_resultentry_export.h"

#include "DownloadedGrid.h"
#include "RequestRow.h"
#include "RequestSnapshot.h"

#include <QList>
#include <QStringList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// The analyser's result text of one exam item of the current sample, given
// the item identifier as the downloaded row holds it (Get_SampleResult).
using SampleResultLookup = std::function<QString(const QString &itemId)>;

// One row the take-over writes into the requested-exams grid: the row of
// its exam and columns 1 to 8 (the mark of column 0 is not written).
struct TESSALY_RESULTENTRY_EXPORT TakenRow
{
    int row = 0;
    RequestRow cells;
    int downloadRow = 0;   // the downloaded grid's row it comes from
    QString otherRequest;  // the request the download names, when not the window's

    bool operator==(const TakenRow &) const = default;
};

struct TESSALY_RESULTENTRY_EXPORT TakeOverPlan
{
    // ShortRows: the downloaded rows have fewer columns than the take-over
    // reads, so none of them is taken over. The blank row of a grid nothing
    // was bound to is no downloaded row: it gives a plan without rows.
    enum class Outcome { Ready, ShortRows };
    Outcome outcome = Outcome::Ready;
    int columnsFound = 0; // with ShortRows, the columns the rows have
    QList<TakenRow> rows; // in exam order

    // The requests other than the window's that the planned rows name.
    QStringList otherRequests() const;
    // The plan without the rows that name another request.
    TakeOverPlan withoutOtherRequests() const;
};

// The controls the "Use &Result >>" / "<< &Reset Result" button works on.
struct TESSALY_RESULTENTRY_EXPORT TransferControls
{
    const widgets::FlexGrid *msfgDLresult = nullptr;
    const widgets::FlexGrid *grdExams = nullptr;
    widgets::FlexGrid *msfgRequest = nullptr;
    QWidget *txtResult = nullptr;
    QPushButton *cmdResetResult = nullptr;
    QPushButton *cmdSearchSampleNum = nullptr;
};

// Whether to take over downloads that name other requests than the
// window's: asked with those requests; true takes them over.
using OtherRequestQuestion = std::function<bool(const QStringList &otherRequests)>;

// Taking the downloaded results of a sample over into the requested-exams
// grid, and undoing it. Each exam of the exam list owns the row of the
// requested-exams grid that stands where it stands in the list (the fill
// and the manual-entry copy put them there), and only that row takes its
// result: the exams keep their order, their names and their rows; an exam
// without a download keeps its row as it was. A downloaded row belongs to an
// exam when its column 4 (the item identifier), without surrounding blanks,
// equals the exam's identifier as the exam list holds it, case included; of
// several downloads of one item (a rerun) the last in the grid, the latest,
// is taken. Downloads of no exam of the request are not taken over
// (DownloadedMarks shows them). The rows go under the window's request; a
// download that names another request is taken over only when the question
// says so.
//
// The take-over is worked out completely (the analyser result of every match
// included) before the grid is written, so a failing database call leaves
// the grid as it was. The undo puts back the rows as they were before the
// first take-over since the last undo, and a take-over after a take-over
// starts from them too, so no result of an earlier sample stays beside the
// results of the next.
class TESSALY_RESULTENTRY_EXPORT ResultTransfer
{
public:
    static constexpr int RequiredColumns = 20; // columns 0 to 19 are read
    static const QString UseCaption;   // "Use &Result >>"
    static const QString ResetCaption; // "<< &Reset Result"
    static const QString ShortRowsTitle;
    static constexpr int ShortRowsStyle = 48; // OK, exclamation icon
    static QString shortRowsMessage(int columnsFound);
    static constexpr int FailureStyle = 16; // OK, critical
    static const QString FailureTitle;

    // A text that reads as a number under `locale`, written back in the
    // general number form: at most 15 significant digits, no trailing zeros,
    // no group separators, an exponent only for very large or small values.
    // Anything else (POS, an empty text, infinity) gives an empty text.
    static QString generalNumber(const QString &text, const QLocale &locale = QLocale());

    // The RESULT cell (column 4) of a row taken over from `download`, whose
    // other cells (`taken`) are worked out already.
    static QString resultCell(const QStringList &download, const RequestRow &taken);

    // The grid row (from 1) of the latest download of each exam, by exam
    // (index into `exams`); 0 when the exam has none. `downloaded` is the
    // downloaded grid's text, row 0 the column names.
    static QList<int> latestDownloads(const TextTable &downloaded, const QList<ExamRow> &exams);

    // The writes of a take-over, one per exam with a download, in exam
    // order, under `requestNum`; without the analyser's values, which
    // fetchValues adds.
    static TakeOverPlan plan(const TextTable &downloaded, const QList<ExamRow> &exams, const QString &requestNum);
    // The plan with the value of every row from Get_SampleResult, asked
    // with the item identifier as the download holds it.
    static TakeOverPlan fetchValues(TakeOverPlan plan, const TextTable &downloaded,
                                    const SampleResultLookup &sampleResult);
    // Writes the planned rows, adding rows to the grid when it has too few.
    static void apply(const TakeOverPlan &plan, widgets::FlexGrid &msfgRequest);

    // The exam list grid's rows 1 and below.
    static QList<ExamRow> examRows(const widgets::FlexGrid &grdExams);

    // The manual-entry copy: the request grid gets the exam list's row count;
    // every exam row gives columns 1, 2, 7 and 8 (identifier, name, request
    // number, identifier again); the other columns keep their content.
    static void Copy_ExamsToRequest(const widgets::FlexGrid &grdExams, widgets::FlexGrid &msfgRequest);

    // Transfer_DLResults(false): the plan it wrote, or the refusal of rows
    // too short, with nothing written. Downloads naming another request
    // than `requestNum` are left out unless `otherRequests` says Yes.
    TakeOverPlan takeOver(const widgets::FlexGrid &msfgDLresult, const widgets::FlexGrid &grdExams,
                          widgets::FlexGrid &msfgRequest, const QString &requestNum,
                          const SampleResultLookup &sampleResult, const OtherRequestQuestion &otherRequests = {});
    // Transfer_DLResults(true).
    void undo(widgets::FlexGrid &msfgRequest);
    bool isTakenOver() const { return m_beforeTakeOver.has_value(); }

    // The button's click: takes over when `dlResultsUsed` is false, else
    // undoes; switches the flag, the caption and the lookup button, and
    // hides the result editor. A refused take-over, and one whose analyser
    // results the laboratory failed to give (a message box with the
    // description, style 16, title "Result Entry"), tell the user and change
    // nothing.
    void cmdResetResult_Click(const TransferControls &controls, bool &dlResultsUsed, const QString &requestNum,
                              const SampleResultLookup &sampleResult, const OtherRequestQuestion &otherRequests = {});

private:
    std::optional<RequestSnapshot> m_beforeTakeOver;
};

} // namespace tessaly::resultentry
