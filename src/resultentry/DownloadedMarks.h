#pragma once

#include "tessaly_resultentry_export.h"

#include "DownloadedGrid.h"
#include "RequestRow.h"

#include <QColor>
#include <QList>
#include <QString>

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// What the downloaded-results grid says of one of its rows, as a badge at the
// end of the row's test name: the rows the take-over leaves and why, and the
// rerun it takes.
struct TESSALY_RESULTENTRY_EXPORT DownloadMark
{
    enum class Kind {
        None,         // taken over as it stands (or a blank row)
        NotRequested, // the item is no exam of the window's request
        EarlierRun,   // a later row of the same item replaces it
        Rerun,        // the latest of several runs of its item: the one taken
        OtherRequest, // the analyser names another request for it
    };
    Kind kind = Kind::None;
    QString otherRequest; // with OtherRequest
    int runs = 0;         // with Rerun: the runs of the item

    // Short enough for the badge: the rest is in the explanation, the row's
    // tool tip, which names the window's request.
    QString letters() const;
    QColor colour() const;
    QString explanation(const QString &windowRequest) const;

    bool operator==(const DownloadMark &) const = default;
};

// The marks of the downloaded rows for the request the window shows. A row
// belongs to an exam as the take-over decides it (ResultTransfer); the
// analyser's count of runs comes from the optional column Runs, found by
// its name in the header row ignoring case.
class TESSALY_RESULTENTRY_EXPORT DownloadedMarks
{
public:
    static const QString RunsColumnName; // "Runs"

    // One mark per downloaded row (rows 1 and below of `downloaded`).
    static QList<DownloadMark> marks(const TextTable &downloaded, const QList<ExamRow> &exams,
                                     const QString &requestNum);

    // Shows the marks on the grid's rows.
    static void show(widgets::FlexGrid &msfgDLresult, const QList<ExamRow> &exams, const QString &requestNum);
};

} // namespace tessaly::resultentry
