#pragma once

#include "tessaly_widgets_export.h"

#include <QValidator>

class QLineEdit;

namespace tessaly::widgets {

// Keeps a text box's text made of whole characters. A box's maximum length
// counts UTF-16 units, so a paste cut at the limit can keep the first half of
// a character outside the Basic Multilingual Plane (an emoji): the box would
// show a broken character and the laboratory would store U+FFFD in its place.
// A first half left at the end of a text the limit cut is dropped. Any other
// unpaired half is kept as the user's text: the save refuses it with a
// message naming the box, rather than the box dropping it without a word.
// Every text is acceptable.
class TESSALY_WIDGETS_EXPORT WholeCharacters : public QValidator
{
    Q_OBJECT

public:
    explicit WholeCharacters(int maxLength, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Limits `box` to `maxLength` units and keeps its characters whole.
    static void limit(QLineEdit *box, int maxLength);
    // The first `units` UTF-16 units of `text`, less the first half of a
    // character pair the cut would split.
    static QString left(const QString &text, qsizetype units);

private:
    int m_maxLength;
};

} // namespace tessaly::widgets
