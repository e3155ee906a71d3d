#include "RemarksBox.h"

#include <QFocusEvent>

namespace tessaly::widgets {

RemarksBox::RemarksBox(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    // Collapsed, the box is one line high (315 twips); the text edit's usual
    // margin of 4 pixels cut off the bottom of that line's letters.
    document()->setDocumentMargin(1);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RemarksBox::caretMoved);
    connect(this, &QTextEdit::selectionChanged, this, &RemarksBox::caretMoved);
}

void RemarksBox::setText(const QString &text)
{
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void RemarksBox::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    Q_EMIT userStartedWorking();
}

void RemarksBox::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Q_EMIT userLeft();
}

void RemarksBox::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
    Q_EMIT userStartedWorking();
}

void RemarksBox::caretMoved()
{
    if (!m_settingText && hasFocus())
        Q_EMIT userStartedWorking();
}

} // namespace tessaly::widgets
