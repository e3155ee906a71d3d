#include "GuiApplication.h"

#include "PlatformProbe.h"

#include "automation/AutomationError.h"

#include <QApplication>
#include <QThread>

namespace tessaly::component {

void ensureGuiApplication()
{
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            throw automation::AutomationError(
                automation::ErrorNumber::CannotCreateObject,
                QStringLiteral("The host's Qt application has no widget support; windows cannot open."));
        // Qt's windows live on the thread of its application object only; a
        // window made on another thread crashes the host when it paints.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            throw automation::AutomationError(
                automation::ErrorNumber::WrongThread,
                QStringLiteral("Windows open only on the thread of the host's Qt application (its QApplication's "
                               "thread); Show_ResultEntry was called from another thread."));
        return;
    }
    // Qt ends the process when its platform cannot start; the host gets an
    // error instead, which says how to go on without a screen.
    if (const QString why = PlatformProbe::whyNoPlatform(); !why.isEmpty())
        throw automation::AutomationError(
            automation::ErrorNumber::CannotCreateObject,
            QStringLiteral("No display is available (%1), and the result-entry window needs one. Without a screen, "
                           "run the host in a virtual display (xvfb-run -a, e.g. xvfb-run -a tessaly-host open "
                           "REQUEST); reports need no display (tessaly-host report REQUEST --pdf FILE, or a host of "
                           "your own under QT_QPA_PLATFORM=offscreen).")
                .arg(why));
    // Deliberately never destroyed: Qt allows one application object per
    // process, and tearing it down during the host's exit would run Qt's
    // clean-up after the host may have unloaded parts of it.
    static int argc = 1;
    static char name[] = "tessaly";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace tessaly::component
