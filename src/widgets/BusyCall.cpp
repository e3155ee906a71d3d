#include "BusyCall.h"

#include "HourglassCursor.h"
#include "automation/AutomationError.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>

namespace tessaly::widgets {

namespace {

std::atomic<bool> s_waiting{false};

// Input the user gives while a call waits. Only spontaneous input is
// dropped (the window system's, or a test's standing in for it): events the
// program posts itself go on. Access keys and shortcuts are matched as the
// key arrives, before any queue, so they are dropped whoever sent them.
bool isUserInput(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return event.spontaneous();
    default:
        return false;
    }
}

// Holds the user's input off every window of the application, and the
// window's closing off it, for as long as it lives; a modal window opened
// meanwhile (a message box a timer showed) takes its input as usual, since it
// must be answered before the wait can end. Dropping rather than
// running the loop with QEventLoop::ExcludeUserInputEvents: that flag keeps
// the window system's input queued and hands it over once the call is done,
// so a second click on Save would start a second save after the first.
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget *window)
        : m_window(window)
        , m_modalBefore(QApplication::activeModalWidget())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && m_window && watched == m_window) {
            event->ignore();
            return true;
        }
        if (!isUserInput(*event))
            return false;
        QWidget *modal = QApplication::activeModalWidget();
        return !modal || modal == m_window || modal == m_modalBefore;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_modalBefore;
};

class WaitingMark
{
public:
    WaitingMark()
    {
        if (s_waiting.exchange(true))
            throw automation::AutomationError(
                automation::ErrorNumber::InvalidProcedureCall,
                QStringLiteral("The laboratory is still busy with the call before; try again when it has ended."));
    }
    ~WaitingMark() { s_waiting = false; }
    WaitingMark(const WaitingMark &) = delete;
    WaitingMark &operator=(const WaitingMark &) = delete;
};

} // namespace

bool BusyCall::isWaiting() { return s_waiting; }

void BusyCall::wait(QWidget *window, const std::function<void()> &work)
{
    const auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) {
        work();
        return;
    }
    const WaitingMark mark;
    const HourglassCursor hourglass;
    const InputHold hold(window);

    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // An application quitting under the call ends this loop too, and every
    // one started after; the call is then waited for without a loop.
    if (!finished.load(std::memory_order_acquire))
        loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tessaly::widgets
