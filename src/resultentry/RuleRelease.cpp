/*
 * Turns the rows of a request grid into verdicts of the autoverification rules and the verdicts
 * into what the user sees. Levels read from the downloaded grid go into decide together with
 * flags, earlier results and patient data; the list it returns then feeds the count, the grid
 * marks and the closing message. No state is kept between calls. Each decision carries its grid
 * row number, so markHeld needs a grid whose rows still stand as they did when decide ran.
 */
#include "RuleRelease.h"

#include "widgets/FlexGrid.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace tessaly::resultentry {

const QString RuleRelease::HeldMark = QStringLiteral("HELD");

RuleRelease::SpecimenIndices RuleRelease::specimenIndices(const widgets::FlexGrid &msfgDLresult)
{
    // Column 4 of the downloaded rows is the exam item identifier.
    constexpr int ItemIdColumn = 4;
    SpecimenIndices indices;
    // Row 0 holds the column names, so at least two rows are needed, and column 4 must exist to
    // key the levels by item.
    if (msfgDLresult.rows() < 2 || msfgDLresult.cols() <= ItemIdColumn)
        return indices;
    // Pairs each index with its column; an index whose heading is absent gets no entry here and so
    // no level below.
    QList<std::pair<QString, int>> columns;
    for (const auto &[index, name] : {std::pair{"HAEMOLYSIS", "HaemolysisIndex"}, std::pair{"LIPAEMIA", "LipaemiaIndex"},
                                      std::pair{"ICTERUS", "IcterusIndex"}})
        for (int c = 0; c < msfgDLresult.cols(); ++c)
            if (msfgDLresult.textMatrix(0, c).trimmed().compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0) {
                columns.append({QString::fromLatin1(index), c});
                // Of two columns with the same heading, the first one counts.
                break;
            }
    if (columns.isEmpty())
        return indices;
    for (int r = 1; r < msfgDLresult.rows(); ++r) {
        const QString itemId = msfgDLresult.textMatrix(r, ItemIdColumn).trimmed();
        if (itemId.isEmpty())
            continue;
        // A blank or non-numeric cell leaves its index out of the map instead of giving 0. The map
        // starts afresh for each row, so a rerun replaces the whole set of its item, not just the
        // levels it carries.
        QMap<QString, double> levels;
        for (const auto &[index, c] : columns)
            if (const std::optional<double> level =
                    component::ResultInterpretation::number(msfgDLresult.textMatrix(r, c).trimmed(), QLocale()))
                levels.insert(index, *level);
        // The upper-case key is what decide looks up, so "ab1" in one grid meets "AB1" in the
        // other.
        indices.insert(itemId.toUpper(), levels);
    }
    return indices;
}

QString RuleRelease::caption(int clear) { return QStringLiteral("Verify the %1 clear results").arg(clear); }

QList<RuleRelease::Decision> RuleRelease::decide(const component::AutoVerification &rules,
                                                 const QList<RequestRow> &rows, const AnalyserFlags &flags,
                                                 const QDateTime &submitted, const EarlierResults &earlier,
                                                 const SpecimenIndices &indices, const QString &sex,
                                                 const QString &age)
{
    bool known = false;
    // An empty age or one such as "45 y" does not convert; the age is then left unset rather than
    // passed as 0.
    const int years = age.trimmed().toInt(&known);
    QList<Decision> decisions;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RequestRow &row = rows.at(i);
        if (row.value.trimmed().isEmpty() || row.itemId.trimmed().isEmpty())
            continue; // nothing to verify
        component::AutoVerification::Result result;
        // Skipped rows still count: with rows[1] blank, three rows give decisions numbered 1 and
        // 3, so list position is not grid row.
        result.rowNumber = int(i + 1);
        result.itemId = row.itemId.trimmed();
        result.examName = row.examName.trimmed();
        result.value = row.value.trimmed();
        result.analyserFlag = flags.value(result.itemId);
        result.date = submitted;
        // The keys of `earlier` have to be upper case for this lookup to find them.
        result.earlier = earlier.value(result.itemId.toUpper());
        result.indices = indices.value(result.itemId.toUpper());
        result.sex = sex.trimmed().toUpper();
        if (known)
            result.age = years;
        decisions << rules.decide(result);
    }
    return decisions;
}

int RuleRelease::clearCount(const QList<Decision> &decisions)
{
    return int(std::count_if(decisions.begin(), decisions.end(), [](const Decision &d) { return !d.held(); }));
}

void RuleRelease::markHeld(widgets::FlexGrid &msfgRequest, const QList<Decision> &decisions)
{
    for (const Decision &d : decisions) {
        const int row = d.result.rowNumber;
        // Row 0 is the heading, and a number past the grid's end is skipped, so a grid that has
        // shrunk is not written outside its rows.
        if (!d.held() || row < 1 || row >= msfgRequest.rows())
            continue;
        const QString letters = msfgRequest.rowFlag(row);
        const QString explanation = msfgRequest.rowFlagExplanation(row);
        // A badge that has a colour keeps it; only a row without one takes the abnormal tone.
        const QColor colour = msfgRequest.rowFlagColour(row).isValid()
                                  ? msfgRequest.rowFlagColour(row)
                                  : component::ResultInterpretation::colourOf(component::ResultInterpretation::Tone::Abnormal);
        // The mark is appended to the letters already there: "H" becomes "H, HELD", joined by a
        // no-break space. A second call on the same grid would append it again, so the badges must
        // be set anew before each marking.
        msfgRequest.setRowFlag(row, letters.isEmpty() ? HeldMark : letters + QStringLiteral(",\u00a0") + HeldMark,
                               colour,
                               explanation.isEmpty() ? d.hold->reason
                                                     : explanation + QLatin1Char('\n') + d.hold->reason);
    }
}

QString RuleRelease::releasedMessage(const QString &requestNum, const QList<Decision> &decisions)
{
    const int clear = clearCount(decisions);
    // Only a count of exactly 1 takes the singular, so none reads "0 clear results". The last two
    // texts go in with one arg call, so a percent sign in the first is not taken for a
    // placeholder.
    QString message = QStringLiteral("%1 clear %2 of request %3 verified by rule.")
                          .arg(clear)
                          .arg(clear == 1 ? QStringLiteral("result") : QStringLiteral("results"), requestNum.trimmed());
    QStringList held;
    for (const Decision &d : decisions)
        if (d.held())
            held << QStringLiteral("%1: %2").arg(d.described(), d.hold->reason);
    // The heading appears only when at least one row is held.
    if (!held.isEmpty())
        message += QStringLiteral("\n\nLeft for a person to verify:\n") + held.join(QLatin1Char('\n'));
    return message;
}

} // namespace tessaly::resultentry
