#include "WholeCharacters.h"

#include <QLineEdit>

namespace tessaly::widgets {

WholeCharacters::WholeCharacters(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}

QValidator::State WholeCharacters::validate(QString &input, int &pos) const
{
    // The box cuts a text pasted past its limit before asking, so only a full
    // box can hold a first half of the cut's making: at the end of the paste
    // (where the caret is) or at the end of the text.
    if (input.size() != m_maxLength)
        return Acceptable;
    const auto splitFirstHalf = [&](qsizetype at) {
        return at >= 0 && at < input.size() && input.at(at).isHighSurrogate()
            && (at + 1 == input.size() || !input.at(at + 1).isLowSurrogate());
    };
    for (const qsizetype at : {qsizetype(pos) - 1, input.size() - 1}) {
        if (splitFirstHalf(at)) {
            input.remove(at, 1);
            if (pos > at)
                --pos;
            break;
        }
    }
    return Acceptable;
}

void WholeCharacters::limit(QLineEdit *box, int maxLength)
{
    box->setMaxLength(maxLength);
    box->setValidator(new WholeCharacters(maxLength, box));
}

QString WholeCharacters::left(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    QString kept = text.left(qMax<qsizetype>(units, 0));
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

} // namespace tessaly::widgets
