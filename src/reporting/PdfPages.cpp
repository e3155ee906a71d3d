#include "PdfPages.h"

#include "ComponentFolder.h"

#include "automation/AutomationError.h"

#include <QFile>

#include <dlfcn.h>

namespace tessaly::reporting {

namespace {

constexpr const char *PagesLibrary = "libtessaly_pdfpages.so";
constexpr const char *PagesEntryPoint = "tessaly_create_pdf_pages";
using CreatePagesFunction = PdfPages *(*)(QWidget *parent);

// Opened once and kept for the process, like the component's libraries:
// views it made may outlive any one viewer.
CreatePagesFunction pagesFactory()
{
    static const CreatePagesFunction factory = [] {
        const QString path = ComponentFolder::filePath(QString::fromLatin1(PagesLibrary));
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle)
            throw automation::AutomationError(
                48, QStringLiteral("The report viewer cannot load %1: %2").arg(path, QString::fromLocal8Bit(dlerror())));
        void *entry = dlsym(handle, PagesEntryPoint);
        if (!entry)
            throw automation::AutomationError(
                48, QStringLiteral("The report viewer's library %1 has no %2.").arg(path, QLatin1String(PagesEntryPoint)));
        return reinterpret_cast<CreatePagesFunction>(entry);
    }();
    return factory;
}

} // namespace

PdfPages *PdfPages::create(QWidget *parent) { return pagesFactory()(parent); }

} // namespace tessaly::reporting
