#pragma once

#include "tessaly_widgets_export.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace tessaly::widgets {

// How a window's controls follow the window when it is made larger than
// its design size: each control keeps its designed place and size and takes
// a share of the extra width and height, as a move or as growth. At the
// design size every control is exactly where the design puts it; a window is
// never laid out smaller than that.
class TESSALY_WIDGETS_EXPORT FormGrowth
{
public:
    // Shares of the extra width (x) and height (y), from 0 to 1.
    struct Share
    {
        double moveX = 0;
        double growX = 0;
        double moveY = 0;
        double growY = 0;
    };

    // Remembers the control's present geometry as its design geometry.
    void add(QWidget *control, Share share);

    // Lays every control out for `extra` pixels beyond the design size;
    // negative parts count as none.
    void apply(QSize extra) const;

    // Where the control lies at the design size; empty for one not added.
    QRect designGeometry(const QWidget *control) const;

private:
    struct Entry
    {
        QPointer<QWidget> control;
        QRect design;
        Share share;
    };
    QList<Entry> m_entries;
};

} // namespace tessaly::widgets
