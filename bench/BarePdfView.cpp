// The baseline of the memory pair of bench_process: a bare QPdfView showing a
// PDF file, one page at a time, until its first page has been drawn.
//   bench_bare_pdfview PDF-FILE
#include <QApplication>
#include <QPdfDocument>
#include <QPdfView>
#include <QTest>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    QPdfDocument document;
    document.load(QString::fromLocal8Bit(argv[1]));
    if (document.status() != QPdfDocument::Status::Ready)
        return 1;
    QPdfView view;
    view.setDocument(&document);
    view.setPageMode(QPdfView::PageMode::SinglePage);
    view.resize(1000, 1000); // as the viewer of the pair
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QTest::qWait(200); // the page is drawn
    view.grab();
    return 0;
}
