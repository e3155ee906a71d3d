#include "ComponentFolder.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace tessaly::reporting {

QString ComponentFolder::path()
{
    const QString fromEnvironment = qEnvironmentVariable("TESSALY_COMPONENT_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // The address of one of this library's own functions names its file.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ComponentFolder::path), &info) != 0 && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

QString ComponentFolder::filePath(const QString &fileName)
{
    return QDir(path()).filePath(fileName);
}

} // namespace tessaly::reporting
