#pragma once

#include <QAbstractScrollArea>

class QPdfDocument;

namespace tessaly::reporting {

// One page of a PDF document in a scroll area, at a zoom factor, laid out
// as QPdfView lays a page out in its single-page mode (a margin of 6 pixels
// around it, centred across a wider view) and drawn by Qt PDF. Every paint
// renders only the part of the page it is asked to draw and lets it go:
// QPdfView keeps each page it has shown as an image of the whole page, which
// costs as much as the rest of the viewer's window together. Scrolling draws
// only the strip scrolled into view.
class PdfPageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PdfPageView(QWidget *parent = nullptr);

    // The document shown; none (nullptr) shows an empty view. Not owned.
    void setDocument(QPdfDocument *document);
    // The page shown, from 0, scrolled to its top; clamped to the document.
    void setPage(int page);
    int page() const { return m_page; }
    void setZoomFactor(qreal factor);
    qreal zoomFactor() const { return m_zoom; }

    // The page's rectangle in the scrolled content, in pixels.
    QRect pageRect() const;

Q_SIGNALS:
    void pageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    QSize pageSize() const;

    QPdfDocument *m_document = nullptr;
    int m_page = 0;
    qreal m_zoom = 1.0;
};

} // namespace tessaly::reporting
