#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestFlags.h"
#include "RequestRow.h"
#include "component/AutoVerification.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// The release by rule of the requested-exams grid: which of its rows the
// laboratory's autoverification rules hold, what the grid shows beside a
// held row's flag badge, and what the window says after the release.
class TESSALY_RESULTENTRY_EXPORT RuleRelease
{
public:
    using Decision = component::AutoVerification::Decision;
    using EarlierResults = QHash<QString, QList<component::AutoVerification::Earlier>>;
    // Specimen indices (HAEMOLYSIS, LIPAEMIA, ICTERUS) by exam item identifier.
    using SpecimenIndices = QHash<QString, QMap<QString, double>>;

    // The word beside the flag badge of a held row.
    static const QString HeldMark;

    // The specimen indices of the rows bound to msfgDLresult, from the columns
    // HaemolysisIndex, LipaemiaIndex and IcterusIndex (found by name in the
    // header row, ignoring case) where the analyser's rows carry them, keyed
    // by column 4 (the item) without blanks; the last row of an item wins.
    static SpecimenIndices specimenIndices(const widgets::FlexGrid &msfgDLresult);

    // "Verify the N clear results"
    static QString caption(int clear);

    // The grid's rows with a value, decided by `rules`: grid row i + 1 for
    // rows[i], with the analyser flag of its item, the submitted date and
    // the patient's earlier verified results and the specimen indices of its item.
    // The patient's sex and age (the context's Sex and Age) choose the
    // reference intervals.
    static QList<Decision> decide(const component::AutoVerification &rules, const QList<RequestRow> &rows,
                                  const AnalyserFlags &flags, const QDateTime &submitted,
                                  const EarlierResults &earlier, const SpecimenIndices &indices = {},
                                  const QString &sex = {}, const QString &age = {});
    static int clearCount(const QList<Decision> &decisions);

    // Puts HELD beside the flag badge of each held row, the reason in the
    // badge's explanation.
    static void markHeld(widgets::FlexGrid &msfgRequest, const QList<Decision> &decisions);

    // What the window says once the clear rows are released: how many, and
    // each held row with why.
    static QString releasedMessage(const QString &requestNum, const QList<Decision> &decisions);
};

} // namespace tessaly::resultentry
