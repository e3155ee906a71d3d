#pragma once

#include "tessaly_widgets_export.h"

#include <QPushButton>

namespace tessaly::widgets {

// A caption button of the windows: Enter never presses it (it belongs to
// the text boxes), and its access key presses it at once, after the focus
// has moved to it (AccessKey).
class TESSALY_WIDGETS_EXPORT CommandButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace tessaly::widgets
