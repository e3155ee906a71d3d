#pragma once

#include "reporting/PdfPages.h"

class QPdfDocument;
class QPdfView;

namespace tessaly::reporting {

// The report viewer's pages drawn by Qt PDF: a document read from memory in
// a view of one page at a time, zoomed by a factor.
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
    QPdfView *m_view = nullptr;
};

} // namespace tessaly::reporting
