#include "FocusValidator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tessaly::widgets {

namespace {

const char *const CausesValidationProperty = "causesValidation";

bool isTabKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

bool isMouseButtonEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return true;
    default: return false;
    }
}

} // namespace

FocusValidator::FocusValidator(QWidget *watched, Check check)
    : QObject(watched), m_watched(watched), m_check(std::move(check))
{
    connect(qApp, &QApplication::focusChanged, this, &FocusValidator::onFocusChanged);
    qApp->installEventFilter(this);
}

FocusValidator::~FocusValidator()
{
    qApp->removeEventFilter(this);
}

void FocusValidator::setCausesValidation(QWidget *control, bool causes)
{
    control->setProperty(CausesValidationProperty, causes);
}

bool FocusValidator::causesValidation(const QWidget *control)
{
    const QVariant value = control->property(CausesValidationProperty);
    return !value.isValid() || value.toBool();
}

bool FocusValidator::isInside(const QWidget *widget) const
{
    return widget && m_watched && (widget == m_watched || m_watched->isAncestorOf(widget));
}

bool FocusValidator::validates(const QWidget *target) const
{
    if (!target || !m_watched || isInside(target) || target->window() != m_watched->window())
        return false;
    // A control of a composite widget (the line edit inside a picker) counts
    // as the composite: any widget on the way up that does not cause
    // validation exempts the move.
    for (const QWidget *w = target; w && w != target->window(); w = w->parentWidget())
        if (!causesValidation(w))
            return false;
    return true;
}

bool FocusValidator::runCheck(QWidget *target)
{
    const QPointer<QWidget> destination(target);
    bool ok = false;
    {
        m_checking = true;
        ok = m_check();
        m_checking = false;
    }
    if (!ok) {
        if (m_watched)
            m_watched->setFocus(Qt::OtherFocusReason);
        Q_EMIT validationFailed();
        return false;
    }
    // The check moved the focus on by itself: that move stands.
    const QWidget *focus = QApplication::focusWidget();
    return !(focus && focus != destination && !isInside(focus));
}

bool FocusValidator::eventFilter(QObject *object, QEvent *event)
{
    // The focus-in event reaches the new control just before focusChanged is
    // emitted; its reason tells a click from other moves.
    if (event->type() == QEvent::FocusIn)
        m_lastFocusReason = static_cast<QFocusEvent *>(event)->reason();
    if (m_passThrough || m_checking || !object->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(object);

    if (isMouseButtonEvent(event) && m_dropMouseFor) {
        if (widget == m_dropMouseFor || m_dropMouseFor->isAncestorOf(widget)) {
            if (event->type() == QEvent::MouseButtonRelease)
                m_dropMouseFor = nullptr;
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress)
            m_dropMouseFor = nullptr;
    }

    if (isTabKey(event) && isInside(widget) && widget == QApplication::focusWidget()) {
        // Which control Tab would reach is not known before it moves, so the
        // check runs for the window as a whole: a Tab always leaves the widget.
        if (!runCheck(nullptr))
            return true;
        if (QApplication::focusWidget() != widget)
            return true;
        m_passThrough = true;
        QCoreApplication::sendEvent(widget, event);
        m_passThrough = false;
        return true;
    }
    return false;
}

void FocusValidator::onFocusChanged(QWidget *old, QWidget *now)
{
    if (m_passThrough || m_checking || !isInside(old) || !validates(now))
        return;
    const bool byMouse = m_lastFocusReason == Qt::MouseFocusReason;
    const QPointer<QWidget> destination(now);
    const bool stands = runCheck(now);
    if (!stands && byMouse)
        m_dropMouseFor = destination;
}

void sendTabPress(QWidget *window)
{
    if (!window)
        return;
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
}

} // namespace tessaly::widgets
