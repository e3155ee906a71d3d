#include "WholeCharacters.h"

#include <QLineEdit>

namespace tessaly::widgets {

WholeCharacters::WholeCharacters(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}

QValidator::State WholeCharacters::validate(QString &input, int &pos) const
{
    // The box cuts a longer text at its limit before asking: only there can
    // a first half be the cut's doing.
    const qsizetype last = input.size() - 1;
    if (input.size() == m_maxLength && input.at(last).isHighSurrogate()) {
        input.chop(1);
        pos = qMin(pos, int(input.size()));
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
