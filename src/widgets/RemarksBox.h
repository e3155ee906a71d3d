#pragma once

#include "tessaly_widgets_export.h"

#include <QTextEdit>

namespace tessaly::widgets {

// The multi-line remarks box: plain text only, Tab moves on to the next
// control. It tells the window when the user starts working in it (the box
// takes the focus, the caret is placed by a click, or the caret or selection
// moves while the user works), so the window can grow it; setting the text
// from code does not count. It tells the window too when the user leaves
// it for another control of the window (not when another window, a message
// box or a menu, takes the focus for a while), so the window can shrink it.
class TESSALY_WIDGETS_EXPORT RemarksBox : public QTextEdit
{
    Q_OBJECT

public:
    explicit RemarksBox(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Plain text; hides QTextEdit::setText, which would read markup.
    void setText(const QString &text);

Q_SIGNALS:
    void userStartedWorking();
    void userLeft();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void caretMoved();

    bool m_settingText = false;
};

} // namespace tessaly::widgets
