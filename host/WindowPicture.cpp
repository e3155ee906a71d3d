#include "WindowPicture.h"

#include <QFile>
#include <QImage>
#include <QWidget>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace tessaly::host {

namespace {

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// libpng's write state, freed with its header however the writing ends.
class PngWriter
{
public:
    PngWriter() : m_png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))
    {
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngWriter() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    bool valid() const { return m_png && m_info; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// libpng reports a failure by a long jump back to the setjmp here: the band
// is made before it, and nothing with a destructor is made after it in this
// frame, so the jump skips none.
bool writeRows(PngWriter &writer, std::FILE *file, QWidget &window, const QSize &pixels)
{
    png_structp png = writer.png();
    QImage band(pixels.width(), WindowPicture::BandRows, QImage::Format_RGB32);
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, writer.info(), png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, writer.info());
    // QImage::Format_RGB32 is 0xffRRGGBB in memory order B, G, R, 0xff on
    // this machine: libpng takes it as BGR with a filler byte after.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int top = 0; top < pixels.height(); top += WindowPicture::BandRows) {
        const int rows = std::min(WindowPicture::BandRows, pixels.height() - top);
        band.fill(Qt::black);
        window.render(&band, QPoint(), QRegion(0, top, pixels.width(), rows),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        for (int row = 0; row < rows; ++row)
            png_write_row(png, band.constScanLine(row));
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool WindowPicture::save(QWidget &window, const QString &path)
{
    // Bands are cut in the window's own pixels; on a scaled screen a band's
    // edge would fall between device pixels, and the whole window is grabbed.
    if (window.devicePixelRatioF() != 1.0)
        return window.grab().save(path, "PNG");
    const QSize pixels = window.size();
    if (pixels.isEmpty())
        return false;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "wb"));
    if (!file)
        return false;
    PngWriter writer;
    return writer.valid() && writeRows(writer, file.get(), window, pixels);
}

} // namespace tessaly::host
