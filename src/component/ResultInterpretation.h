#pragma once

#include "tessaly_component_export.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace tessaly::component {

// What a result row means, read the same way wherever the row is shown: in
// the entry grid, in the report viewer and in the exported PDF.
//
// Two things are read. On a cut-off form the patient's value against the
// cut-off value: at or above it is reactive ("R"), below it non-reactive
// ("NR"); both must read as numbers, or no reading is made rather than a
// wrong one. And the analyser's own flag as the downloaded row carries it
// (H, L, HH, LL, A, AA, or whatever the analyser sends), written upper case.
// The letters of both, in that order and separated by a comma, are what the
// grid shows beside its colour and what the report prints in its flag column.
class TESSALY_COMPONENT_EXPORT ResultInterpretation
{
public:
    enum class Reading { None, Reactive, NonReactive };
    // How much a row calls for attention; the grid's colour follows it.
    enum class Tone { None, Normal, Abnormal, Critical };

    // One letter (or letter group) and the word the legend gives it.
    struct Mark
    {
        QString letter;
        QString word;
        bool operator==(const Mark &) const = default;
    };

    // `cutOff` empty (a form without cut-off values) makes no reading.
    static ResultInterpretation of(const QString &value, const QString &cutOff, const QString &analyserFlag,
                                   const QLocale &locale = QLocale());

    // A text as a number: the invariant form first, then the regional one,
    // as the sample lookup accepts them; group separators are refused in both
    // ("1,000" is no thousand), and so are infinities and NaN.
    static std::optional<double> number(const QString &text, const QLocale &locale);

    Reading reading() const { return m_reading; }
    const QString &analyserFlag() const { return m_analyserFlag; }
    bool isEmpty() const { return m_reading == Reading::None && m_analyserFlag.isEmpty(); }

    QList<Mark> marks() const;
    // "R", "NR", "H", "R, H", ... (a no-break space after the comma); empty
    // when there is nothing to say.
    QString letters() const;
    // The legend's words of the marks, joined by "; ".
    QString words() const;
    Tone tone() const;
    // The colour of the tone (invalid for Tone::None), strong enough for
    // white letters on it.
    QColor colour() const;
    static QColor colourOf(Tone tone);

    // The legend word of an analyser flag; "analyser flag" for one it does
    // not know.
    static QString flagWord(const QString &flag);

private:
    Reading m_reading = Reading::None;
    QString m_analyserFlag;
};

} // namespace tessaly::component
