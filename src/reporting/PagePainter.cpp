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
// one table per row and never finishes printing. Such HTML is refused after
// reading it into a document without a layout, which costs no layout time.
void requireShallowTables(const ReportTemplate &reportTemplate, const QString &html)
{
    QTextDocument unlaid;
    unlaid.setHtml(html);
    const int depth = frameDepth(*unlaid.rootFrame());
    if (depth > PagePainter::MaxTableNesting)
        throw ReportError::make(ReportError::InvalidFileFormat,
                                QStringLiteral("The report %1 nests tables %2 deep, more than %3: a <table> in a "
                                               "repeated section is probably not closed.")
                                    .arg(reportTemplate.filePath)
                                    .arg(depth)
                                    .arg(PagePainter::MaxTableNesting));
}

// Laid out against the device itself, so font sizes in points come out right
// at its resolution.
std::unique_ptr<QTextDocument> makeDocument(const ReportTemplate &reportTemplate, const QString &html,
                                            QPagedPaintDevice &device, double width)
{
    requireShallowTables(reportTemplate, html);
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(&device);
    QFont font = reportTemplate.fontFamily.isEmpty() ? QFont() : QFont(reportTemplate.fontFamily);
    font.setPointSizeF(reportTemplate.fontPointSize);
    // No ligatures: the PDF's text must read back as written ("fi", not one
    // glyph), so that a search in the PDF finds "Springfield".
    font.setStyleStrategy(QFont::PreferNoShaping);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setHtml(html);
    document->setTextWidth(width);
    return document;
}

double sectionHeight(const ReportTemplate &t, const QString &html, QPagedPaintDevice &device, double width)
{
    return makeDocument(t, html, device, width)->size().height();
}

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
    const double headerHeight =
        composer.hasPageHeader() ? sectionHeight(reportTemplate, composer.pageHeader(999, 999), device, width) + gap : 0.0;
    const double footerHeight =
        composer.hasPageFooter() ? sectionHeight(reportTemplate, composer.pageFooter(999, 999), device, width) + gap : 0.0;
    const double bodyHeight = g.content.height() - headerHeight - footerHeight;
    if (bodyHeight < 10 * g.dotsPerMm)
        throw ReportError::make(ReportError::InvalidFileFormat,
                                QStringLiteral("The page header and footer of %1 leave no room for the body: with "
                                               "the values printed in them they are %2 mm high, on a page of %3 mm.")
                                    .arg(reportTemplate.filePath)
                                    .arg(qRound((headerHeight + footerHeight) / g.dotsPerMm))
                                    .arg(qRound(g.content.height() / g.dotsPerMm)));

    const std::unique_ptr<QTextDocument> body = makeDocument(reportTemplate, composer.body(), device, width);
    body->setPageSize(QSizeF(width, bodyHeight));
    const int pageCount = std::max(1, body->pageCount());

    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError::make(ReportError::PrinterError, QStringLiteral("The report cannot be drawn on its output."));
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !device.newPage())
            throw ReportError::make(ReportError::PrinterError, QStringLiteral("The output refused page %1.").arg(page + 1));
        if (composer.hasPageHeader()) {
            const auto header = makeDocument(reportTemplate, composer.pageHeader(page + 1, pageCount), device, width);
            paintSection(painter, *header, g.content.topLeft());
        }
        if (composer.hasPageFooter()) {
            const auto footer = makeDocument(reportTemplate, composer.pageFooter(page + 1, pageCount), device, width);
            paintSection(painter, *footer,
                         QPointF(g.content.left(), g.content.bottom() - footer->size().height()));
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
