#pragma once

#include "tessaly_widgets_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tessaly::widgets {

// Shows which control of a window has the keyboard focus, whatever the
// style draws: a ring in the palette's highlight colour along the inside
// edge of the focused control (a picker, a grid, a button, a text box). The
// part of a composite control that holds the focus (the text field of a
// picker) rings the control itself. The ring takes no mouse events and no
// focus, and follows the control when it is resized.
class TESSALY_WIDGETS_EXPORT FocusRing : public QObject
{
    Q_OBJECT

public:
    static constexpr int Width = 2; // pixels

    // Watches the focus within `window`; the ring belongs to the window.
    explicit FocusRing(QWidget *window);
    ~FocusRing() override;

    // The control the ring is drawn on, or none.
    QWidget *ringedControl() const;

    // The control a focused widget stands for: itself, or the nearest
    // enclosing widget with a design name.
    static QWidget *controlOf(QWidget *focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    void ring(QWidget *control);
    void fit();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_ring;
};

} // namespace tessaly::widgets
