#include "FormGrowth.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessaly::widgets {

void FormGrowth::add(QWidget *control, Share share)
{
    m_entries.append({control, control->geometry(), share});
}

void FormGrowth::apply(QSize extra) const
{
    const int dx = std::max(0, extra.width());
    const int dy = std::max(0, extra.height());
    auto part = [](double share, int pixels) { return int(std::lround(share * pixels)); };
    for (const Entry &e : m_entries) {
        if (!e.control)
            continue;
        QRect r = e.design.translated(part(e.share.moveX, dx), part(e.share.moveY, dy));
        r.setWidth(r.width() + part(e.share.growX, dx));
        r.setHeight(r.height() + part(e.share.growY, dy));
        e.control->setGeometry(r);
    }
}

QRect FormGrowth::designGeometry(const QWidget *control) const
{
    for (const Entry &e : m_entries)
        if (e.control == control)
            return e.design;
    return {};
}

} // namespace tessaly::widgets
