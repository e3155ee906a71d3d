// The baseline of the start-up pair of bench_process: a bare Qt program that
// writes an HTML report into a PDF with QTextDocument onto QPdfWriter, as
// small as such a program gets (Qt Core and Gui only), at the resolution the
// component writes its PDFs at.
//   bench_bare_report HTML-FILE PDF-FILE
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QGuiApplication application(argc, argv);
    QFile html(QString::fromLocal8Bit(argv[1]));
    if (!html.open(QIODevice::ReadOnly))
        return 1;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.readAll()));
    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(600); // the resolution tessaly-host report writes at
    document.print(&writer);
    return 0;
}
