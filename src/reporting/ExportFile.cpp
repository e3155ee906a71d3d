#include "ExportFile.h"

#include "ReportErrors.h"
#include "automation/ShownText.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly::reporting {

namespace {

// Characters that Windows file systems (the fax server's share among them)
// refuse in a file name; the path separators of both platforms are among them.
const QString ForbiddenCharacters = QStringLiteral("/\\<>:\"|?*");

constexpr int PathNotFound = 76;

// Device names that Windows shares refuse as file names, with any extension.
bool isReservedDeviceName(const QString &fileName)
{
    QString base = fileName.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (plain.contains(base))
        return true;
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))))
        return base.at(3) >= QLatin1Char('0') && base.at(3) <= QLatin1Char('9');
    return false;
}

// Why a full path may not be the fax folder; empty when it may. The export
// goes into the folder the hospital header names and nowhere else: not
// through ".." into another one, nor into the target of a link standing in
// the folder's place.
QString folderRefusal(const QString &folder)
{
    for (const QChar c : folder)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("holds a control character");
    for (const QString &segment : folder.split(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return QStringLiteral("runs through \".\" or \"..\" into another folder");
    const QFileInfo info(folder);
    if (info.isSymLink())
        return QStringLiteral("is a symbolic link (to %1), not the fax folder itself").arg(info.symLinkTarget());
    return {};
}

} // namespace

QString ExportFile::refusal(const QString &requestNum)
{
    const QString number = requestNum.trimmed();
    if (number.isEmpty())
        return QStringLiteral("the request number is empty");
    if (number == QLatin1String(".") || number.contains(QLatin1String("..")))
        return QStringLiteral("it contains \"..\" or is \".\"");
    // File systems take names of at most 255 bytes, and the export is first
    // written under a temporary name 14 bytes longer (".NAME.1234abcd.tmp").
    if ((number + QStringLiteral(".pdf")).toUtf8().size() > 255 - 14)
        return QStringLiteral("it is too long for a file name");
    for (const QChar c : number) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("it contains a control character");
        if (ForbiddenCharacters.contains(c))
            return QStringLiteral("it contains the character %1").arg(c);
    }
    if (isReservedDeviceName(number + QStringLiteral(".pdf")))
        return QStringLiteral("it is a device name that the fax share refuses");
    return {};
}

QString ExportFile::pathFor(const QString &faxPath, const QString &requestNum)
{
    const QString unusable = refusal(requestNum);
    if (!unusable.isEmpty()) {
        throw ReportError::make(ReportError::InvalidArgument,
                                QStringLiteral("The request number \"%1\" cannot name an export file (%2); "
                                               "nothing was exported.")
                                    .arg(automation::ShownText::of(requestNum, requestNum.size()), unusable));
    }
    if (faxPath.trimmed().isEmpty())
        throw ReportError::make(PathNotFound, QStringLiteral("The hospital header names no fax folder; the report of "
                                                             "request %1 was not exported.")
                                                  .arg(requestNum.trimmed()));
    // A relative folder would be resolved against whatever folder the host
    // happens to run in.
    if (QDir::isRelativePath(faxPath.trimmed()))
        throw ReportError::make(PathNotFound, QStringLiteral("The fax folder \"%1\" is not a full path; the report of "
                                                             "request %2 was not exported.")
                                                  .arg(automation::ShownText::of(faxPath.trimmed()), requestNum.trimmed()));
    const QString why = folderRefusal(faxPath.trimmed());
    if (!why.isEmpty())
        throw ReportError::make(PathNotFound, QStringLiteral("The fax folder \"%1\" %2; the report of request %3 was not "
                                                             "exported.")
                                                  .arg(automation::ShownText::of(faxPath.trimmed()), why, requestNum.trimmed()));
    return QDir(faxPath.trimmed()).filePath(requestNum.trimmed() + QStringLiteral(".pdf"));
}

} // namespace tessaly::reporting
