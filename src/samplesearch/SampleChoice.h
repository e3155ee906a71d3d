#pragma once

#include "tessaly_samplesearch_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::samplesearch {

// How the sample search lists a day's samples for a request: the samples of
// the request's own patient first (by name, column 1), each group in the
// laboratory's order, and the first of the patient's offered as the pick.
// When none is the patient's, none is offered: the first row listed belongs
// to somebody else, and Enter must not take it over unseen. Without a
// patient name (a search not made for a request) the list stays as it came
// and its first row is offered.
struct TESSALY_SAMPLESEARCH_EXPORT SampleChoice
{
    static constexpr int NoRow = -1;

    QList<QStringList> table; // row 0 the column names, then the samples
    int offeredRow = NoRow;   // a row of `table`, or NoRow

    static SampleChoice arrange(const QList<QStringList> &table, const QString &requestPatient);
};

} // namespace tessaly::samplesearch
