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
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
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

// The one worker thread of the busy calls, started by the first and kept
// for the process: a thread per call would leave each one's malloc arena
// and stack behind, and the process would grow with every call.
class Worker
{
public:
    static Worker &instance()
    {
        static Worker worker;
        return worker;
    }

    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    ~Worker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

private:
    Worker()
        : m_thread([this] { serve(); })
    {
    }

    void serve()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is there
};

// What the caller and the worker share of one call. The worker touches
// nothing of the caller's after it has said it is done, so the caller may
// return at once; the loop is touched on the caller's thread only.
struct CallState
{
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr failure;
    QEventLoop *loop = nullptr;

    bool isDone()
    {
        const std::lock_guard lock(mutex);
        return done;
    }
    void waitUntilDone()
    {
        std::unique_lock lock(mutex);
        doneChanged.wait(lock, [this] { return done; });
    }
};

} // namespace

bool BusyCall::isWaiting() { return s_waiting; }

void BusyCall::wait(QWidget *window, const std::function<void()> &work)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()) {
        work();
        return;
    }
    const WaitingMark mark;
    const HourglassCursor hourglass;
    const InputHold hold(window);

    QEventLoop loop;
    const auto state = std::make_shared<CallState>();
    state->loop = &loop;
    Worker::instance().post([state, &work, application] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The loop is woken before the call is marked done: once it is, the
        // caller may return and its application end.
        QMetaObject::invokeMethod(
            application,
            [state] {
                if (state->loop)
                    state->loop->quit();
            },
            Qt::QueuedConnection);
        {
            const std::lock_guard lock(state->mutex);
            state->failure = failure;
            state->done = true;
        }
        state->doneChanged.notify_all();
    });
    // An application quitting under the call ends this loop too, and every
    // one started after; the call is then waited for without a loop.
    if (!state->isDone())
        loop.exec();
    state->loop = nullptr;
    state->waitUntilDone();
    if (state->failure)
        std::rethrow_exception(state->failure);
}

} // namespace tessaly::widgets
