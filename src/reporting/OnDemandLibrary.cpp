#include "OnDemandLibrary.h"

#include "ComponentFolder.h"

#include "automation/AutomationError.h"

#include <QFile>

#include <dlfcn.h>

namespace tessaly::reporting {

void *OnDemandLibrary::entryPoint(const QString &fileName, const char *name, const QString &purpose)
{
    // Never closed (RTLD_NODELETE as well): what it made may outlive its caller.
    // dlopen counts the handles of one file itself, so asking again is cheap.
    const QString path = ComponentFolder::filePath(fileName);
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        throw automation::AutomationError(
            48, QStringLiteral("%1 cannot load %2: %3").arg(purpose, path, QString::fromLocal8Bit(dlerror())));
    void *entry = dlsym(handle, name);
    if (!entry)
        throw automation::AutomationError(
            48, QStringLiteral("%1 cannot use %2: it has no %3.").arg(purpose, path, QLatin1String(name)));
    return entry;
}

} // namespace tessaly::reporting
