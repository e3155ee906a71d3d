#pragma once

#include <QString>

namespace tessaly::testing {

// The text of a PDF file as `pdftotext -layout` reads it, in UTF-8. Throws
// std::runtime_error when pdftotext cannot read the file.
QString pdfText(const QString &path);

} // namespace tessaly::testing
