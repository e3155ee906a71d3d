#pragma once

#include "tessaly_resultentry_export.h"

#include "component/ResultInterpretation.h"

#include <QHash>
#include <QLocale>
#include <QString>

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// Analyser flags by exam item identifier (blanks removed at both ends).
using AnalyserFlags = QHash<QString, QString>;

// The interpretation of the rows of the requested-exams grid, shown as the
// row's letters on a coloured badge at the end of the VALUE cell (beside the
// value it reads, so the RESULT words stay whole) and a tint of the row. The
// report reads the same three things of the saved row (patient
// value, cut-off value, analyser flag) through the same
// component::ResultInterpretation, so grid and report agree.
class TESSALY_RESULTENTRY_EXPORT RequestFlags
{
public:
    // The name of the downloaded rows' column that holds the analyser's flag,
    // found in the grid's header row ignoring case.
    static const QString FlagColumnName;

    // The flags of the rows bound to msfgDLresult, keyed by column 4 (the
    // exam item identifier) without blanks; the last row of an item wins.
    // Rows that carry no flag column give none.
    static AnalyserFlags analyserFlags(const widgets::FlexGrid &msfgDLresult);

    // Row `row` of msfgRequest: VALUE (column 3) against the cut-off value
    // (column 8) on a cut-off form, and the analyser flag of its item.
    static component::ResultInterpretation interpret(const widgets::FlexGrid &msfgRequest, int row,
                                                     const AnalyserFlags &flags, bool cutOffForm,
                                                     const QLocale &locale = QLocale());

    // Sets every data row's flag from its interpretation.
    static void show(widgets::FlexGrid &msfgRequest, const AnalyserFlags &flags, bool cutOffForm,
                     const QLocale &locale = QLocale());
};

} // namespace tessaly::resultentry
