#pragma once

#include "tessaly_widgets_export.h"

class QAbstractButton;
class QEvent;

namespace tessaly::widgets {

// What a button's access key (Alt and the marked letter) does in the
// windows: the focus moves to the button, so that the control being left
// runs its own check first, and the button is pressed at once, on the first
// press, not after Qt's short animation. A check that keeps the focus where
// it was leaves the button unpressed; a disabled button does nothing.
class TESSALY_WIDGETS_EXPORT AccessKey
{
public:
    // True when `event` was the button's access key and was handled.
    static bool press(QAbstractButton &button, QEvent *event);
};

} // namespace tessaly::widgets
