#pragma once

#include <QString>

class QWidget;

namespace tessaly::host {

// A window's picture written to a PNG file a band of rows at a time. A
// grab() holds the whole window as one image (and the writer its own rows)
// while the file is written; the walk pictures its largest window while the
// report viewer shows its page, which made that moment the walk's peak of
// memory. A band is drawn the way grab() draws the window (QWidget::render,
// background and children), so the picture is the same; a window on a
// scaled screen is grabbed whole.
class WindowPicture
{
public:
    // Rows drawn at a time: a few hundred kilobytes for a wide window.
    static constexpr int BandRows = 64;

    // False when the file cannot be written.
    static bool save(QWidget &window, const QString &path);
};

} // namespace tessaly::host
