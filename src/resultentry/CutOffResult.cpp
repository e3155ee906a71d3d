/*
 * Turns a row's value and cut-off value into a reading word and compares it with what the
 * analyser's value reads against the same cut-off value. The work rests on reading(); the typing,
 * take-over and word-key functions differ in what they fall back on when it gives nothing.
 * Downloaded rows are gathered by analyserValues, then conflict() judges one row at a time, both
 * for the list that conflictQuestion puts into words and for the marks showConflicts sets in the
 * grid. No state is kept between calls.
 */
#include "CutOffResult.h"

#include "RequestSnapshot.h"
#include "component/ResultInterpretation.h"
#include "widgets/FlexGrid.h"

#include <QStringList>

namespace tessaly::resultentry {

using component::ResultInterpretation;

namespace {

// Columns of a downloaded row.
constexpr int DownloadedResultColumn = 1;
constexpr int DownloadedItemIdColumn = 4;

const QString ConflictMark = QStringLiteral("\u2260");

// Anything other than Reactive gives NR, so pass only one of the two reading words.
QString letterOf(const QString &reading)
{
    return reading == CutOffResult::Reactive ? QStringLiteral("R") : QStringLiteral("NR");
}

QString nameOf(const RequestRow &row)
{
    const QString name = row.examName.trimmed();
    return name.isEmpty() ? row.itemId.trimmed() : name;
}

} // namespace

const QString CutOffResult::Reactive = QStringLiteral("REACTIVE");
const QString CutOffResult::NonReactive = QStringLiteral("NON-REACTIVE");
const QString CutOffResult::WordRefusedTitle = QStringLiteral("Result Entry");
const QString CutOffResult::ConflictTitle = QStringLiteral("Analyser Reading Differs");

std::optional<QString> CutOffResult::reading(const QString &value, const QString &cutOff, const QLocale &locale)
{
    switch (ResultInterpretation::of(value, cutOff, QString(), locale).reading()) {
    case ResultInterpretation::Reading::Reactive: return Reactive;
    case ResultInterpretation::Reading::NonReactive: return NonReactive;
    case ResultInterpretation::Reading::None: break;
    }
    return std::nullopt;
}

QString CutOffResult::afterTyping(const RequestRow &row, const QLocale &locale)
{
    return reading(row.value, row.cutOff, locale).value_or(QString());
}

QString CutOffResult::inStep(const RequestRow &row, const QLocale &locale)
{
    return reading(row.value, row.cutOff, locale).value_or(row.result);
}

CutOffResult::WordOutcome CutOffResult::wordKey(const RequestRow &row, const QString &word, const QLocale &locale)
{
    const std::optional<QString> read = reading(row.value, row.cutOff, locale);
    // A value without a reading accepts whatever word is given. Otherwise the word must equal the
    // reading exactly, case and blanks included.
    if (!read || *read == word)
        return {true, word, {}};
    // A refusal hands back the row's present result, so the result field can be written to the row
    // in either case. All texts go into one arg call, which fills the places in a single pass; a
    // percent sign in an exam name is not taken for a place.
    return {false, row.result,
            QStringLiteral("%1: the value %2 reads %3 against the cut-off value %4, so its result cannot be %5.\r\n"
                           "Change the value to change the result.")
                .arg(nameOf(row), row.value.trimmed(), *read, row.cutOff.trimmed(), word)};
}

std::optional<QString> CutOffResult::rowReading(const RequestRow &row, const QLocale &locale)
{
    // The value outranks the stored word: a row whose value reads NON-REACTIVE counts as that even
    // if its result says REACTIVE.
    if (const std::optional<QString> read = reading(row.value, row.cutOff, locale))
        return read;
    const QString result = row.result.trimmed().toUpper();
    // Other words, POSITIVE and NEGATIVE among them, are not translated; such a row has no reading
    // and cannot be in conflict.
    if (result == Reactive || result == NonReactive)
        return result;
    return std::nullopt;
}

AnalyserValues CutOffResult::analyserValues(const widgets::FlexGrid &msfgDLresult)
{
    AnalyserValues values;
    // The item identifier sits at index 4, so a grid needs at least five columns; a narrower one
    // gives an empty hash, which later means no conflicts.
    if (msfgDLresult.cols() <= DownloadedItemIdColumn)
        return values;
    // Row 0 is not read as data.
    for (int r = 1; r < msfgDLresult.rows(); ++r) {
        const QString itemId = msfgDLresult.textMatrix(r, DownloadedItemIdColumn).trimmed();
        if (!itemId.isEmpty())
            values.insert(itemId, msfgDLresult.textMatrix(r, DownloadedResultColumn));
    }
    return values;
}

std::optional<ReadingConflict> CutOffResult::conflict(const RequestRow &row, const AnalyserValues &values,
                                                      const QLocale &locale)
{
    const auto analyser = values.constFind(row.itemId.trimmed());
    if (row.itemId.trimmed().isEmpty() || analyser == values.cend())
        return std::nullopt;
    // The analyser's value is judged by the row's cut-off value, so that both readings share one
    // threshold.
    const std::optional<QString> analyserReading = reading(*analyser, row.cutOff, locale);
    const std::optional<QString> own = rowReading(row, locale);
    // Words are compared, not numbers. With a cut-off value of 1, a row value of 2 and an analyser
    // value of 3 both read REACTIVE and agree, while an analyser value of 0 reads NON-REACTIVE and
    // conflicts. If either side has no reading, there is nothing to compare.
    if (!analyserReading || !own || *analyserReading == *own)
        return std::nullopt;
    return ReadingConflict{nameOf(row), row.value.trimmed(), row.cutOff.trimmed(), *own, analyser->trimmed(),
                           *analyserReading};
}

QList<ReadingConflict> CutOffResult::conflicts(const QList<RequestRow> &rows, const AnalyserValues &values,
                                               const QLocale &locale)
{
    QList<ReadingConflict> found;
    for (const RequestRow &row : rows)
        if (const std::optional<ReadingConflict> c = conflict(row, values, locale))
            found << *c;
    return found;
}

QString CutOffResult::conflictQuestion(const QList<ReadingConflict> &conflicts)
{
    QStringList lines;
    for (const ReadingConflict &c : conflicts) {
        // A row without a value took its reading from its result word, so the sentence names the
        // result instead of a value.
        const QString own = c.value.isEmpty()
                                ? QStringLiteral("the result %1").arg(c.rowReading)
                                : QStringLiteral("the value %1 reads %2").arg(c.value, c.rowReading);
        lines << QStringLiteral("%1: %2 against the cut-off value %3, but the analyser's %4 reads %5.")
                     .arg(c.examName, own, c.cutOff, c.analyserValue, c.analyserReading);
    }
    // The empty entry becomes a blank line between the list and the question.
    lines << QString() << QStringLiteral("Save the results as they stand?");
    return lines.join(QStringLiteral("\r\n"));
}

QString CutOffResult::conflictLetters(const ReadingConflict &conflict)
{
    return ConflictMark + letterOf(conflict.analyserReading);
}

void CutOffResult::showConflicts(widgets::FlexGrid &msfgRequest, const AnalyserValues &values, const QLocale &locale)
{
    // Without analyser values no row can conflict, and without the cut-off column nothing can be
    // read, so the snapshot is not taken.
    if (values.isEmpty() || msfgRequest.cols() <= RequestColumn::CutOff)
        return;
    const QList<RequestRow> rows = RequestSnapshot::capture(msfgRequest).rows();
    const QColor normal = ResultInterpretation::colourOf(ResultInterpretation::Tone::Normal);
    for (int i = 0; i < rows.size(); ++i) {
        const std::optional<ReadingConflict> c = conflict(rows.at(i), values, locale);
        if (!c)
            continue;
        // Entry 0 of the snapshot stands for grid row 1; the marks land on the right rows only
        // while the snapshot keeps the grid's order with no row left out.
        const int r = i + 1;
        // The mark is added to whatever the flag holds now, so the row's own letters must be set
        // before this call. Calling again without resetting the flag would add the mark a second
        // time.
        const QString own = msfgRequest.rowFlag(r);
        QColor colour = msfgRequest.rowFlagColour(r);
        // Only an unset or normal colour is raised to the abnormal one; a colour that already
        // signals something is kept.
        if (!colour.isValid() || colour == normal)
            colour = ResultInterpretation::colourOf(ResultInterpretation::Tone::Abnormal);
        // The comma and no-break space keep the letters apart as the row's own are kept.
        const QString mark = conflictLetters(*c);
        const QString letters = own.isEmpty() ? mark : own + QStringLiteral(",\u00a0") + mark;
        msfgRequest.setRowFlag(r, letters, colour);
    }
}

} // namespace tessaly::resultentry
