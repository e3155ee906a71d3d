#pragma once

#include "tessaly_reporting_export.h"

#include <QWidget>

class QIODevice;

namespace tessaly::reporting {

// The pages of a PDF document, one at a time, as the report viewer shows
// them. Qt PDF draws them; it and what it needs (Qt Network with Kerberos,
// OpenJPEG) lie in a library of their own, libtessaly_pdfpages beside this
// module's, loaded when the first view is made. A process that only writes
// reports (`tessaly-host report`, the fax export) never loads them.
class TESSALY_REPORTING_EXPORT PdfPages : public QWidget
{
    Q_OBJECT

public:
    // A view of no document, made by the pages library. Throws
    // AutomationError when that library cannot be loaded.
    static PdfPages *create(QWidget *parent);

    using QWidget::QWidget;

    // Shows the document read from device, which stays open while it is
    // shown; false when the device holds no readable PDF.
    virtual bool load(QIODevice *device) = 0;
    // Shows no document (before the device shown goes).
    virtual void clear() = 0;
    virtual int pageCount() const = 0;
    virtual int currentPage() const = 0; // from 0
    virtual void showPage(int page) = 0;
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;

Q_SIGNALS:
    void currentPageChanged();
};

} // namespace tessaly::reporting
