#pragma once

#include <QPixmap>
#include <QSize>

namespace tessaly::reporting {

// The picture of the viewer's fax frame: a fax machine beside the notice
// that the result goes by fax. Drawn, so it scales to the frame and needs
// no image plug-in.
class FaxPicture
{
public:
    static QPixmap draw(const QSize &size, qreal devicePixelRatio = 1.0);
};

} // namespace tessaly::reporting
