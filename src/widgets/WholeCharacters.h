#pragma once

#include "tessaly_widgets_export.h"

#include <QValidator>

class QLineEdit;

namespace tessaly::widgets {

// Keeps a text box's text made of whole characters. A box's maximum length
// counts UTF-16 units, so a paste cut at the limit can keep the first half of
// a character outside the Basic Multilingual Plane (an emoji): the box would
// show a broken character and the laboratory would store U+FFFD in its place.
// Unpaired halves are dropped; every text is acceptable otherwise.
class TESSALY_WIDGETS_EXPORT WholeCharacters : public QValidator
{
    Q_OBJECT

public:
    explicit WholeCharacters(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Limits `box` to `maxLength` units and keeps its characters whole.
    static void limit(QLineEdit *box, int maxLength);
};

} // namespace tessaly::widgets
