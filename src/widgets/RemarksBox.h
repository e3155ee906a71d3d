#pragma once

#include "tessaly_widgets_export.h"

#include <QTextEdit>

namespace tessaly::widgets {

// The multi-line remarks box: plain text only, Tab moves on to the next
// control. It tells the window when the user starts working in it (the box
// takes the focus, the caret is placed by a click, or the caret or selection
// moves while the user works), so the window can grow it; setting the text
// from code does not count.
//
// With a maximum length (UTF-16 units, a line break one), typing stops at it
// and a longer paste is cut to fit, keeping whole characters, with a message
// saying so: a paste of a megabyte never reaches the box's layout.
//
// It tells the window too when the user leaves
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

    // 0: no limit (the default).
    void setMaxLength(int units) { m_maxLength = units; }
    int maxLength() const { return m_maxLength; }

    // The message a paste cut to fit shows.
    static QString cutPasteText(qsizetype pasted, qsizetype kept, int maxLength);
    static constexpr int CutPasteStyle = 48; // OK, exclamation icon

Q_SIGNALS:
    void userStartedWorking();
    void userLeft();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void caretMoved();

    // The units the text may still take in place of the selection.
    qsizetype room() const;

    bool m_settingText = false;
    int m_maxLength = 0;
};

} // namespace tessaly::widgets
