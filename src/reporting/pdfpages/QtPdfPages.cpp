#include "QtPdfPages.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QVBoxLayout>

namespace tessaly::reporting {

QtPdfPages::QtPdfPages(QWidget *parent) : PdfPages(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("pdfView"));
    // The view draws pages on a thread of its renderer, which Qt never
    // deletes again: every viewer window would leave a thread object behind.
    // A result report has a few pages, drawn on this thread as quickly.
    for (QPdfPageRenderer *renderer : m_view->findChildren<QPdfPageRenderer *>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::SinglePage);
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(1.0);
    layout->addWidget(m_view);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &PdfPages::currentPageChanged);
}

QtPdfPages::~QtPdfPages() { clear(); }

bool QtPdfPages::load(QIODevice *device)
{
    clear();
    m_document->load(device);
    m_view->setDocument(m_document);
    return m_document->status() == QPdfDocument::Status::Ready;
}

void QtPdfPages::clear()
{
    // The document reads from its device; it lets go first.
    m_view->setDocument(nullptr);
    m_document->close();
    m_view->setDocument(m_document);
}

int QtPdfPages::pageCount() const
{
    return m_document->status() == QPdfDocument::Status::Ready ? m_document->pageCount() : 0;
}

int QtPdfPages::currentPage() const { return m_view->pageNavigator()->currentPage(); }

void QtPdfPages::showPage(int page) { m_view->pageNavigator()->jump(page, QPointF(), m_view->zoomFactor()); }

qreal QtPdfPages::zoomFactor() const { return m_view->zoomFactor(); }

void QtPdfPages::setZoomFactor(qreal factor)
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(factor);
}

} // namespace tessaly::reporting

// The one entry point the reporting module looks up (PdfPages::create).
extern "C" Q_DECL_EXPORT tessaly::reporting::PdfPages *tessaly_create_pdf_pages(QWidget *parent)
{
    return new tessaly::reporting::QtPdfPages(parent);
}
