#include "PdfPageView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace tessaly::reporting {

namespace {

// As QPdfView: the page's margins in the view, and the spacing it leaves
// after every page (its single-page mode too).
constexpr int DocumentMargin = 6;
constexpr int PageSpacing = 3;
// Rows of the page rendered at a time: a page's width of them is a few
// hundred kilobytes, where the view's height of them is megabytes.
constexpr int BandRows = 128;

} // namespace

PdfPageView::PdfPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PdfPageView::setDocument(QPdfDocument *document)
{
    m_document = document;
    m_page = 0;
    relayout();
}

void PdfPageView::setPage(int page)
{
    const int pages = m_document ? m_document->pageCount() : 0;
    const int clamped = pages > 0 ? std::clamp(page, 0, pages - 1) : 0;
    const bool changed = clamped != m_page;
    m_page = clamped;
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    if (changed)
        Q_EMIT pageChanged();
}

void PdfPageView::setZoomFactor(qreal factor)
{
    m_zoom = factor;
    relayout();
}

QSize PdfPageView::pageSize() const
{
    if (!m_document || m_document->pageCount() == 0)
        return {};
    // The view's pixels per point at zoom 1, as QPdfView reckons them.
    const qreal pixelsPerPoint = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
    return QSizeF(m_document->pagePointSize(m_page) * pixelsPerPoint * m_zoom).toSize();
}

QRect PdfPageView::pageRect() const
{
    const QSize size = pageSize();
    if (size.isEmpty())
        return {};
    const int contentWidth = size.width() + 2 * DocumentMargin;
    const int x = (std::max(contentWidth, viewport()->width()) - size.width()) / 2;
    return QRect(QPoint(x, DocumentMargin), size);
}

void PdfPageView::relayout()
{
    const QSize size = pageSize();
    const QSize content =
        size.isEmpty() ? QSize() : size + QSize(2 * DocumentMargin, 2 * DocumentMargin + PageSpacing);
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    viewport()->update();
}

void PdfPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    const QRect page = pageRect().translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRect target = page.intersected(event->rect());
    if (target.isEmpty())
        return;
    // The part asked for, a band of rows at a time, each drawn and let go.
    // The clip's rectangle is one pixel wider and higher than the image, so
    // that Qt PDF maps the page at the page's own scale (it divides the
    // clip's span by the image's size).
    painter.fillRect(target, Qt::white);
    const qreal ratio = devicePixelRatioF();
    QPdfDocumentRenderOptions options;
    options.setScaledSize(page.size() * ratio);
    for (int top = target.top(); top <= target.bottom(); top += BandRows) {
        const QRect band(target.left(), top, target.width(), std::min(BandRows, target.bottom() + 1 - top));
        const QRect pixels((band.topLeft() - page.topLeft()) * ratio, band.size() * ratio);
        options.setScaledClipRect(QRect(pixels.topLeft(), pixels.size() + QSize(1, 1)));
        QImage part = m_document->render(m_page, pixels.size(), options);
        part.setDevicePixelRatio(ratio);
        painter.drawImage(band.topLeft(), part);
    }
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PdfPageView::scrollContentsBy(int dx, int dy)
{
    // What stays in view is moved; only the part scrolled in is drawn.
    viewport()->scroll(dx, dy);
}

} // namespace tessaly::reporting
