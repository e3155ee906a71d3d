#include "PagePainter.h"

#include "ReportComposer.h"
#include "ReportErrors.h"
#include "ReportTemplate.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace tessaly::reporting {

namespace {

constexpr double SectionGapMm = 3.0;

struct PageGeometry
{
    double dotsPerMm = 0;
    double pageWidth = 0;
    double pageHeight = 0;
    QRectF content; // inside the margins
};

PageGeometry geometryOf(const ReportTemplate &reportTemplate, const QPagedPaintDevice &device)
{
    PageGeometry g;
    g.dotsPerMm = device.logicalDpiY() / 25.4;
    g.pageWidth = device.width();
    g.pageHeight = device.height();
    const QMarginsF m = reportTemplate.marginsMm * g.dotsPerMm;
    g.content = QRectF(m.left(), m.top(), g.pageWidth - m.left() - m.right(), g.pageHeight - m.top() - m.bottom());
    return g;
}

int frameDepth(const QTextFrame &frame)
{
    int deepest = 0;
    for (const QTextFrame *child : frame.childFrames())
        deepest = std::max(deepest, frameDepth(*child) + 1);
    return deepest;
}

// Qt lays a table out once more for every table around it, so the time
// doubles with each level: a "<table>" left open in a repeated section nests
// one table per row and never finishes printing. Such HTML is refused once
// it is read, before the document is given a page size and laid out.
void requireShallowTables(const ReportTemplate &reportTemplate, const QTextDocument &unlaid)
{
    const int depth = frameDepth(*unlaid.rootFrame());
    if (depth > PagePainter::MaxTableNesting)
        throw ReportError::make(ReportError::InvalidFileFormat,
                                QStringLiteral("The report %1 nests tables %2 deep, more than %3: a <table> in a "
                                               "repeated section is probably not closed.")
                                    .arg(reportTemplate.filePath)
                                    .arg(depth)
                                    .arg(PagePainter::MaxTableNesting));
}

enum class Nesting { Check, KnownShallow };

// Laid out against the device itself, so font sizes in points come out right
// at its resolution. Laid out once: a document with no page size is not laid
// out, so the HTML is read first and the size given last (a size given
// before, or changed after, lays the whole document out again). A height of
// -1 is one page as long as the text.
std::unique_ptr<QTextDocument> makeDocument(const ReportTemplate &reportTemplate, const QString &html,
                                            QPagedPaintDevice &device, const QSizeF &pageSize,
                                            Nesting nesting = Nesting::Check)
{
    auto document = std::make_unique<QTextDocument>();
    document->setPageSize(QSizeF(0, 0));
    document->documentLayout()->setPaintDevice(&device);
    QFont font = reportTemplate.fontFamily.isEmpty() ? QFont() : QFont(reportTemplate.fontFamily);
    font.setPointSizeF(reportTemplate.fontPointSize);
    // No ligatures: the PDF's text must read back as written ("fi", not one
    // glyph), so that a search in the PDF finds "Springfield".
    font.setStyleStrategy(QFont::PreferNoShaping);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setHtml(html);
    if (nesting == Nesting::Check)
        requireShallowTables(reportTemplate, *document);
    document->setPageSize(pageSize);
    return document;
}

// A page header or footer, laid out once for every distinct text: most
// templates' headers are the same on every page, and a footer differs only
// by its page number. Its structure is that of the text it was measured
// with (page values are plain numbers), so its nesting was checked then.
class PageSection
{
public:
    PageSection(const ReportTemplate &reportTemplate, QPagedPaintDevice &device, double width)
        : m_template(reportTemplate), m_device(device), m_width(width)
    {
    }

    // The measuring text, checked for nesting; its height.
    double measure(const QString &html)
    {
        m_document = makeDocument(m_template, html, m_device, QSizeF(m_width, -1));
        m_html = html;
        return m_document->size().height();
    }

    QTextDocument &forText(const QString &html)
    {
        if (!m_document || html != m_html) {
            m_document = makeDocument(m_template, html, m_device, QSizeF(m_width, -1), Nesting::KnownShallow);
            m_html = html;
        }
        return *m_document;
    }

private:
    const ReportTemplate &m_template;
    QPagedPaintDevice &m_device;
    double m_width;
    QString m_html;
    std::unique_ptr<QTextDocument> m_document;
};

double verticalPosition(const QTextDocument &document, const QTextCursor &cursor)
{
    const QTextBlock block = cursor.block();
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(cursor.position() - block.position());
    return blockRect.top() + (line.isValid() ? line.y() : 0.0);
}

// A paragraph or cell holding just the name (the group's heading) is
// preferred to the name inside other text, so that a short group name is not
// found in a row of the group before.
QTextCursor findGroupName(const QTextDocument &body, const QString &name, const QTextCursor &from)
{
    const QRegularExpression whole(QStringLiteral("^\\s*%1\\s*$").arg(QRegularExpression::escape(name)));
    for (const QTextCursor &start : {from, QTextCursor(const_cast<QTextDocument *>(&body))}) {
        QTextCursor found = body.find(whole, start);
        if (found.isNull())
            found = body.find(name, start, QTextDocument::FindCaseSensitively);
        if (!found.isNull())
            return found;
    }
    return {};
}

// Each group lands on the page where its name first appears in the body, at
// or after where the group before it appeared.
QList<ReportGroup> locateGroups(const QStringList &names, const QTextDocument &body, double pageHeight, int pageCount)
{
    QList<ReportGroup> groups;
    QTextCursor from(const_cast<QTextDocument *>(&body));
    for (const QString &name : names) {
        int page = groups.isEmpty() ? 0 : groups.last().page;
        if (!name.isEmpty()) {
            const QTextCursor found = findGroupName(body, name, from);
            if (!found.isNull()) {
                page = std::clamp(int(verticalPosition(body, found) / pageHeight), 0, pageCount - 1);
                from = found;
            }
        }
        groups.append(ReportGroup{name, page});
    }
    return groups;
}

void paintSection(QPainter &painter, QTextDocument &document, const QPointF &at)
{
    painter.save();
    painter.translate(at);
    document.drawContents(&painter);
    painter.restore();
}

} // namespace

RenderedReport PagePainter::paint(const ReportTemplate &reportTemplate, const ReportComposer &composer,
                                  QPagedPaintDevice &device)
{
    const PageGeometry g = geometryOf(reportTemplate, device);
    const double width = g.content.width();
    const double gap = SectionGapMm * g.dotsPerMm;

    // Header and footer are measured once, with page numbers as wide as the
    // widest, and the body gets the height between them on every page.
    PageSection header(reportTemplate, device, width);
    PageSection footer(reportTemplate, device, width);
    const double headerHeight = composer.hasPageHeader() ? header.measure(composer.pageHeader(999, 999)) + gap : 0.0;
    const double footerHeight = composer.hasPageFooter() ? footer.measure(composer.pageFooter(999, 999)) + gap : 0.0;
    const double bodyHeight = g.content.height() - headerHeight - footerHeight;
    if (bodyHeight < 10 * g.dotsPerMm)
        throw ReportError::make(ReportError::InvalidFileFormat,
                                QStringLiteral("The page header and footer of %1 leave no room for the body: with "
                                               "the values printed in them they are %2 mm high, on a page of %3 mm.")
                                    .arg(reportTemplate.filePath)
                                    .arg(qRound((headerHeight + footerHeight) / g.dotsPerMm))
                                    .arg(qRound(g.content.height() / g.dotsPerMm)));

    const std::unique_ptr<QTextDocument> body =
        makeDocument(reportTemplate, composer.body(), device, QSizeF(width, bodyHeight));
    const int pageCount = std::max(1, body->pageCount());

    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError::make(ReportError::PrinterError, QStringLiteral("The report cannot be drawn on its output."));
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !device.newPage())
            throw ReportError::make(ReportError::PrinterError, QStringLiteral("The output refused page %1.").arg(page + 1));
        if (composer.hasPageHeader())
            paintSection(painter, header.forText(composer.pageHeader(page + 1, pageCount)), g.content.topLeft());
        if (composer.hasPageFooter()) {
            QTextDocument &text = footer.forText(composer.pageFooter(page + 1, pageCount));
            paintSection(painter, text, QPointF(g.content.left(), g.content.bottom() - text.size().height()));
        }
        painter.save();
        painter.translate(g.content.left(), g.content.top() + headerHeight - page * bodyHeight);
        body->drawContents(&painter, QRectF(0, page * bodyHeight, width, bodyHeight));
        painter.restore();
    }
    painter.end();

    RenderedReport result;
    result.pageCount = pageCount;
    result.groups = locateGroups(composer.groupNames(), *body, bodyHeight, pageCount);
    return result;
}

} // namespace tessaly::reporting
