#include "FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

namespace tessaly::widgets {

namespace {

// The ring itself: a child of the focused control, masked to its edge.
class RingWidget : public QWidget
{
public:
    explicit RingWidget(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
    }
};

bool isDesignNamed(const QWidget *w)
{
    const QString name = w->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

} // namespace

FocusRing::FocusRing(QWidget *window)
    : QObject(window), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusRing::onFocusChanged);
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == window)
        ring(controlOf(focus));
}

FocusRing::~FocusRing()
{
    if (m_control)
        m_control->removeEventFilter(this);
    delete m_ring.data();
}

QWidget *FocusRing::ringedControl() const
{
    return m_ring && m_ring->isVisible() ? m_control.data() : nullptr;
}

QWidget *FocusRing::controlOf(QWidget *focused)
{
    for (QWidget *w = focused; w && !w->isWindow(); w = w->parentWidget())
        if (isDesignNamed(w))
            return w;
    return focused;
}

void FocusRing::onFocusChanged(QWidget *, QWidget *now)
{
    if (!m_window)
        return;
    // Focus gone to another window (a message box, a popup) comes back to
    // the same control: the ring stays where it is meanwhile.
    if (!now || now->window() != m_window)
        return;
    ring(controlOf(now));
}

void FocusRing::ring(QWidget *control)
{
    if (control == m_control && m_ring)
        return;
    if (m_control)
        m_control->removeEventFilter(this);
    delete m_ring.data();
    m_control = control;
    if (!control || control == m_window)
        return;
    m_ring = new RingWidget(control);
    control->installEventFilter(this);
    fit();
    m_ring->show();
    m_ring->raise();
}

void FocusRing::fit()
{
    if (!m_ring || !m_control)
        return;
    const QRect all = m_control->rect();
    m_ring->setGeometry(all);
    m_ring->setMask(QRegion(all).subtracted(QRegion(all.adjusted(Width, Width, -Width, -Width))));
    m_ring->raise();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control) {
        if (event->type() == QEvent::Resize)
            fit();
        else if (event->type() == QEvent::ChildAdded)
            // A child laid over the control later stays under the ring.
            if (m_ring)
                m_ring->raise();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaly::widgets
