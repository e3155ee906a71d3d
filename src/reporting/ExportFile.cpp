#include "ExportFile.h"

#include "ReportErrors.h"

#include <QDir>

namespace tessaly::reporting {

namespace {

// Characters that Windows file systems (the fax server's share among them)
// refuse in a file name; the path separators of both platforms are among them.
const QString ForbiddenCharacters = QStringLiteral("/\\<>:\"|?*");

constexpr int PathNotFound = 76;

} // namespace

QString ExportFile::refusal(const QString &requestNum)
{
    const QString number = requestNum.trimmed();
    if (number.isEmpty())
        return QStringLiteral("the request number is empty");
    if (number == QLatin1String(".") || number.contains(QLatin1String("..")))
        return QStringLiteral("it contains \"..\" or is \".\"");
    // File systems take names of at most 255 bytes.
    if ((number + QStringLiteral(".pdf")).toUtf8().size() > 255)
        return QStringLiteral("it is too long for a file name");
    for (const QChar c : number) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("it contains a control character");
        if (ForbiddenCharacters.contains(c))
            return QStringLiteral("it contains the character %1").arg(c);
    }
    return {};
}

QString ExportFile::pathFor(const QString &faxPath, const QString &requestNum)
{
    const QString why = refusal(requestNum);
    if (!why.isEmpty()) {
        // Control characters are shown escaped, so the message itself stays readable.
        QString shown;
        for (const QChar c : requestNum)
            shown += c.category() == QChar::Other_Control ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                                           : QString(c);
        throw ReportError::make(ReportError::InvalidArgument,
                                QStringLiteral("The request number \"%1\" cannot name an export file (%2); "
                                               "nothing was exported.")
                                    .arg(shown, why));
    }
    if (faxPath.trimmed().isEmpty())
        throw ReportError::make(PathNotFound, QStringLiteral("The hospital header names no fax folder; the report of "
                                                             "request %1 was not exported.")
                                                  .arg(requestNum.trimmed()));
    return QDir(faxPath).filePath(requestNum.trimmed() + QStringLiteral(".pdf"));
}

} // namespace tessaly::reporting
