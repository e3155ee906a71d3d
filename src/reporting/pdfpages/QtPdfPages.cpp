/*
 * Puts a PDF document and a one-page view behind the PdfPages interface. Loading and clearing
 * decide whether the view holds the document, while paging and zoom calls go straight to the view,
 * whose page changes come back out as currentPageChanged.
 */
#include "QtPdfPages.h"

#include "PdfPageView.h"

#include <QPdfDocument>
#include <QVBoxLayout>

namespace tessaly::reporting {

QtPdfPages::QtPdfPages(QWidget *parent) : PdfPages(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_document = new QPdfDocument(this);
    m_view = new PdfPageView(this);
    m_view->setObjectName(QStringLiteral("pdfView"));
    layout->addWidget(m_view);
    connect(m_view, &PdfPageView::pageChanged, this, &PdfPages::currentPageChanged);
}

// Runs while both children still exist, as Qt deletes them later in the base destructor; the view
// has then dropped its pointer before the document goes.
QtPdfPages::~QtPdfPages() { clear(); }

bool QtPdfPages::load(QIODevice *device)
{
    clear();
    m_document->load(device);
    const bool ready = m_document->status() == QPdfDocument::Status::Ready;
    // The view returns to page 0 without emitting pageChanged, and keeps its zoom factor.
    m_view->setDocument(ready ? m_document : nullptr);
    return ready;
}

void QtPdfPages::clear()
{
    // The document reads from its device; it lets go first.
    m_view->setDocument(nullptr);
    m_document->close();
}

int QtPdfPages::pageCount() const
{
    return m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
}

int QtPdfPages::currentPage() const { return m_view->page(); }

void QtPdfPages::showPage(int page) { m_view->setPage(page); }

qreal QtPdfPages::zoomFactor() const { return m_view->zoomFactor(); }

void QtPdfPages::setZoomFactor(qreal factor) { m_view->setZoomFactor(factor); }

} // namespace tessaly::reporting

// The one entry point the reporting module looks up (PdfPages::create).
extern "C" Q_DECL_EXPORT tessaly::reporting::PdfPages *tessaly_create_pdf_pages(QWidget *parent)
{
    // With a null parent the caller owns the returned widget.
    return new tessaly::reporting::QtPdfPages(parent);
}
