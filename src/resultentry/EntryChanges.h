#pragma once

#include "tessaly_resultentry_export.h"

#include "HeldRows.h"
#include "RequestRow.h"
#include "ResultSaver.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly::resultentry {

// The sample whose downloaded runs a save marks as used by the request.
struct TESSALY_RESULTENTRY_EXPORT SampleMark
{
    QString sampleNum;
    QDate resultDate;
    QString instrumentId;

    bool operator==(const SampleMark &) const = default;
};

// What changed on the window since the laboratory last held its request:
// which rows a save has to write, and whether results on screen would be
// lost by closing. A save writes a row only when what it would send differs
// from what the laboratory holds at that row, or when it marks another
// sample; so viewing a saved request again writes nothing, no new dates and
// no change trail, and a re-save writes the rows the user changed.
class TESSALY_RESULTENTRY_EXPORT EntryChanges
{
public:
    // A window with nothing on it, of a request the laboratory holds no
    // rows of: a save writes every row.
    EntryChanges() = default;

    // The window as it was filled: the rows and remarks on screen, the
    // rows the laboratory holds for it in grid order (empty when it holds
    // none) and the sample the window found for it.
    EntryChanges(const QList<RequestRow> &shown, const QString &remarks, HeldRows saved,
                 const SampleMark &sample);

    // What a save of `request` sends for its row at `index` (grid row
    // index + 1), in the form the laboratory keeps it: request number and
    // item identifier without surrounding blanks.
    static SavedRow sentRow(const SaveRequest &request, int index);
    static SampleMark sentSample(const SaveRequest &request);

    // The indexes of `request.rows` a save writes, in grid order.
    QList<int> rowsToWrite(const SaveRequest &request) const;

    // After a committed save: the laboratory holds what it sent, and the
    // window shows nothing unsaved.
    void recordSave(const SaveRequest &request);

    // Whether the grid holds a value or result, or the remarks box a text,
    // that neither the fill brought nor a save wrote: after a take-over or
    // a typed value. Rows without value and result count as empty, so a
    // grid laid out again over the same exams holds nothing new.
    bool hasUnsavedResults(const QList<RequestRow> &rows, const QString &remarks) const;

private:
    HeldRows m_saved; // by grid position
    std::optional<SampleMark> m_sample;
    QList<RequestRow> m_shown;
    QString m_shownRemarks;
};

} // namespace tessaly::resultentry
