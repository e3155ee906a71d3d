#pragma once

#include "reporting/PdfPages.h"

class QPdfDocument;

namespace tessaly::reporting {

class PdfPageView;

// The report viewer's pages drawn by Qt PDF: a document read from memory,
// one page at a time in a PdfPageView, zoomed by a factor.
class QtPdfPages : public PdfPages
{
    Q_OBJECT

public:
    explicit QtPdfPages(QWidget *parent = nullptr);
    ~QtPdfPages() override;

    bool load(QIODevice *device) override;
    void clear() override;
    int pageCount() const override;
    int currentPage() const override;
    void showPage(int page) override;
    qreal zoomFactor() const override;
    void setZoomFactor(qreal factor) override;

private:
    QPdfDocument *m_document = nullptr;
    PdfPageView *m_view = nullptr;
};

} // namespace tessaly::reporting
