#pragma once

#include "tessaly_reporting_export.h"

#include "RenderedReport.h"

#include <QBuffer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessaly::reporting {

class PdfPages;
class Report;

// Shows a report as its pages: a toolbar (print, export, group tree, zoom,
// first/previous/next/last page and "Page N of M"), the report's groups in a
// tree beside the pages, and the pages themselves, drawn from an in-memory PDF
// (PdfPages).
//
// Settings, as a report viewer has them:
// - displayGroupTree: the group tree is shown (default on);
// - enableGroupTree: the toolbar has the button that shows and hides the
//   group tree (default on);
// - enableExportButton: the toolbar has the export button (default off).
//
// Notifications:
// - printButtonClicked(): the print button was pressed. Whoever handles it
//   prints (printReport()); with no receiver connected the control prints.
// - exportButtonClicked(bool &useDefault): the export button was pressed;
//   useDefault starts true, and when it is still true after the handlers ran
//   the control exports itself, asking for the PDF file's name. Connect it
//   directly (the argument is a reference).
class TESSALY_REPORTING_EXPORT ReportViewerControl : public QWidget
{
    Q_OBJECT

public:
    explicit ReportViewerControl(QWidget *parent = nullptr);
    ~ReportViewerControl() override;

    // The report to show; it stays alive while the control holds it.
    void setReport(std::shared_ptr<Report> report);
    const std::shared_ptr<Report> &report() const { return m_report; }

    void setDisplayGroupTree(bool display);
    bool displayGroupTree() const { return m_displayGroupTree; }
    void setEnableGroupTree(bool enable);
    bool enableGroupTree() const { return m_enableGroupTree; }
    void setEnableExportButton(bool enable);
    // A line of text under the pages (lblNotice), hidden while empty.
    void setNotice(const QString &text);
    QString notice() const;
    bool enableExportButton() const { return m_enableExportButton; }

    // Renders the report and shows its first page; with no report, an empty
    // viewer. Throws AutomationError when the report cannot be rendered.
    void viewReport();
    // Prints the report once without a dialog; with no report, does nothing.
    // Throws AutomationError when printing fails.
    void printReport();

    // How the default export asks for the PDF file: given the suggested
    // path, returns the chosen one or empty text to cancel. A file dialog
    // unless replaced (tests answer it themselves).
    using FileChooser = std::function<QString(const QString &suggestedPath)>;
    void setExportFileChooser(FileChooser chooser) { m_chooseExportFile = std::move(chooser); }

    int pageCount() const;
    int currentPage() const; // from 0
    void showPage(int page);
    qreal zoomFactor() const;
    const QList<ReportGroup> &groups() const { return m_groups; }

Q_SIGNALS:
    void printButtonClicked();
    void exportButtonClicked(bool &useDefault);

private:
    void buildToolbar();
    void updateControls();
    void fillGroupTree();
    void onPrintPressed();
    void onExportPressed();
    void onGroupActivated(QTreeWidgetItem *item);
    void zoomBy(qreal factor);
    void showError(const QString &description);
    template<typename F> void guarded(F &&handler);

    std::shared_ptr<Report> m_report;
    QList<ReportGroup> m_groups;
    QByteArray m_pdf;
    QBuffer m_buffer;
    bool m_displayGroupTree = true;
    bool m_enableGroupTree = true;
    bool m_enableExportButton = false;
    FileChooser m_chooseExportFile;

    QToolBar *m_toolbar = nullptr;
    QAction *m_print = nullptr;
    QAction *m_export = nullptr;
    QAction *m_groupTreeToggle = nullptr;
    QAction *m_zoomIn = nullptr;
    QAction *m_zoomOut = nullptr;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_notice = nullptr;
    QSplitter *m_splitter = nullptr;
    QTreeWidget *m_groupTree = nullptr;
    PdfPages *m_pages = nullptr; // drawn by the pages library (PdfPages.h)
};

} // namespace tessaly::reporting
