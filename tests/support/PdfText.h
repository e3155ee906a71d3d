#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tessaly::testing {

// The text of a PDF file as `pdftotext -layout` reads it, in UTF-8. Throws
// std::runtime_error when pdftotext cannot read the file.
QString pdfText(const QString &path);

// A word of a PDF page where `pdftotext -bbox` finds it: its box in points
// from the page's top left corner.
struct PdfWord
{
    QString text;
    QRectF box;
};

struct PdfPage
{
    QSizeF size; // in points
    QList<PdfWord> words;
};

// Every page of a PDF file with its words, as `pdftotext -bbox` reads them.
// Throws std::runtime_error when pdftotext cannot read the file.
QList<PdfPage> pdfLayout(const QString &path);

} // namespace tessaly::testing
