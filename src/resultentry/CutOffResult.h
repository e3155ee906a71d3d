#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestRow.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// The analyser's own value of each exam item taken over, keyed by the item
// identifier without surrounding blanks.
using AnalyserValues = QHash<QString, QString>;

// A row whose analyser value reads the other way from the row itself.
struct TESSALY_RESULTENTRY_EXPORT ReadingConflict
{
    QString examName; // the exam's name, else its item identifier
    QString value;
    QString cutOff;
    QString rowReading; // REACTIVE or NON-REACTIVE
    QString analyserValue;
    QString analyserReading;

    bool operator==(const ReadingConflict &) const = default;
};

// What a row of a cut-off form gives as its result. The result is the reading
// of the row's value against its cut-off value: REACTIVE at or above it,
// NON-REACTIVE below it, by the very comparison the row's flags use
// (component::ResultInterpretation), so that value, result and flag never
// say different things in the grid, the laboratory or the report. A value
// that is no number, or a row without a cut-off value, reads as nothing;
// there a word key states the result.
class TESSALY_RESULTENTRY_EXPORT CutOffResult
{
public:
    static const QString Reactive;    // "REACTIVE"
    static const QString NonReactive; // "NON-REACTIVE"

    // The word `value` reads as against `cutOff`; none when either is no number.
    static std::optional<QString> reading(const QString &value, const QString &cutOff,
                                          const QLocale &locale = QLocale());

    // The row's result once its value was typed: the value's reading, else
    // empty, as a result kept from an earlier value would speak for a value
    // that is no longer there.
    static QString afterTyping(const RequestRow &row, const QLocale &locale = QLocale());
    // The row's result after a take-over or its undo wrote the row: the
    // value's reading, else the result written with the value.
    static QString inStep(const RequestRow &row, const QLocale &locale = QLocale());

    // A word key (POSITIVE, NEGATIVE, REACTIVE, NON-REACTIVE) on a row: the
    // row's result becomes the word and its value stays. A row whose value
    // reads otherwise keeps its result, and the refusal says why.
    struct WordOutcome
    {
        bool accepted = false;
        QString result;
        QString refusal;
    };
    static WordOutcome wordKey(const RequestRow &row, const QString &word, const QLocale &locale = QLocale());
    static const QString WordRefusedTitle;
    static constexpr int WordRefusedStyle = 48; // OK, exclamation

    // What the row says: its value's reading, else its result when that is
    // REACTIVE or NON-REACTIVE (blanks and case aside).
    static std::optional<QString> rowReading(const RequestRow &row, const QLocale &locale = QLocale());

    // Column 1 (the result) of the rows bound to msfgDLresult by column 4
    // (the item identifier) without blanks; the last row of an item wins.
    static AnalyserValues analyserValues(const widgets::FlexGrid &msfgDLresult);

    // The row's conflict with the analyser value of its item: both read
    // against the row's cut-off value, and they differ.
    static std::optional<ReadingConflict> conflict(const RequestRow &row, const AnalyserValues &values,
                                                   const QLocale &locale = QLocale());
    static QList<ReadingConflict> conflicts(const QList<RequestRow> &rows, const AnalyserValues &values,
                                            const QLocale &locale = QLocale());

    // The question a save asks before it writes rows in conflict; No keeps
    // everything unsaved.
    static QString conflictQuestion(const QList<ReadingConflict> &conflicts);
    static const QString ConflictTitle;
    static constexpr int ConflictStyle = 292; // Yes/No, question, No the default

    // The mark a conflicting row shows after its own letters: "≠" and the
    // analyser's reading ("≠NR": the analyser's value reads non-reactive).
    static QString conflictLetters(const ReadingConflict &conflict);
    // Adds the mark to the flag of every conflicting row of msfgRequest, in
    // at least the amber of a value that asks for a look.
    static void showConflicts(widgets::FlexGrid &msfgRequest, const AnalyserValues &values,
                              const QLocale &locale = QLocale());
};

} // namespace tessaly::resultentry
