#pragma once

#include "tessaly_resultentry_export.h"

#include "EntryChanges.h"
#include "RequestRow.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly::db {
class Connection;
class Recordset;
}

namespace tessaly::resultentry {

// The analyser sample that belongs to a request.
struct TESSALY_RESULTENTRY_EXPORT FoundSample
{
    std::optional<QDate> date; // none when the laboratory row holds no date
    QString sampleNum;
};

// The entry values a laboratory returns beside recorded results (the
// optional columns AccessionNum, DateSubmitted, LRALogged and Remarks of
// Lab_GetResultWithCutOff), taken from its first row. A column the
// laboratory does not return, or a date it holds in no readable form, is
// left out; a Null text reads as empty.
struct TESSALY_RESULTENTRY_EXPORT RecordedEntry
{
    std::optional<QString> accessionNum;
    std::optional<QDateTime> submitted;
    std::optional<QDateTime> lraLogged;
    std::optional<QString> remarks;
};

// What the requested-exams grid shows for a request: the results recorded
// already, with their cut-off values, or else the exams requested.
struct TESSALY_RESULTENTRY_EXPORT RequestExams
{
    enum class View { CutOff, ExamList, Empty };
    View view = View::Empty;
    QList<RequestRow> rows;
    RecordedEntry recorded; // the cut-off view only
    // The cut-off view only: each row as the laboratory holds it, in grid
    // order, for telling what a later save changes; its grid rows are
    // `rows`, shared.
    HeldRows saved;
    // The cut-off view only: the analyser flag of each recorded item, from
    // the optional column Flag; empty when the laboratory returns none.
    QHash<QString, QString> analyserFlags;

    // The exam list's row of grid row `index` (0 for the first): the
    // exam and request of that row.
    ExamRow exam(qsizetype index) const
    {
        const RequestRow &row = rows.at(index);
        return {row.itemId, row.examName, row.requestNum};
    }
};

// The reads that prepare the result-entry window for a request.
class TESSALY_RESULTENTRY_EXPORT RequestFill
{
public:
    // The worklist first; only when it has no row, the downloaded hematology
    // results. `instrumentId` is used as a LIKE pattern, unchanged.
    static std::optional<FoundSample> findSample(db::Connection &conn, const QString &instrumentId,
                                                 const QString &refNum);

    // The immunoassay results downloaded for the sample (mode 3); the call is
    // made even without a sample, with an empty date and number.
    static db::Recordset downloadedResults(db::Connection &conn, const std::optional<FoundSample> &sample,
                                           const QString &instrumentId);

    static RequestExams loadExams(db::Connection &conn, const QString &requestNum, int entryMode);
};

} // namespace tessaly::resultentry
