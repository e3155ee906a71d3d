#pragma once

#include "tessaly_widgets_export.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace tessaly::widgets {

// Runs a blocking call (a window's database call) on a worker thread while
// the calling thread's event loop goes on: the windows repaint, timers and
// posted events run, and the wait cursor shows. What the user does in the
// meantime is dropped, not queued for later: clicks, keys, the wheel, access
// keys and shortcuts reach no widget, and `window` refuses to close, so that
// no second click starts a second call and neither the close box nor Esc
// takes the window down under the running one. The call's result, or its
// exception, comes back to the caller's thread.
//
// The call runs on another thread: it must touch no widget and nothing the
// caller's thread keeps per thread (the component's session); it is handed
// what it needs as values, or as references to objects that only it uses
// until it returns (the session's database connection).
//
// Without a QApplication, or on a thread other than the application's, the
// call runs right there: no window waits then.
class TESSALY_WIDGETS_EXPORT BusyCall
{
public:
    // Throws the call's own exception, and automation error 5 when another
    // busy call of this thread is still waiting (a timer's handler, say).
    template <typename Call>
    static std::invoke_result_t<Call &> run(QWidget *window, Call &&call)
    {
        using Result = std::invoke_result_t<Call &>;
        if constexpr (std::is_void_v<Result>) {
            wait(window, [&call] { call(); });
        } else {
            std::optional<Result> result;
            wait(window, [&call, &result] { result.emplace(call()); });
            return std::move(*result);
        }
    }

    // Whether a busy call of the application's thread is waiting now.
    static bool isWaiting();

private:
    static void wait(QWidget *window, const std::function<void()> &work);
};

} // namespace tessaly::widgets
