// libtessaly: the library a host loads. It serves the two creatable classes
// through the standard entry points and, before the first result-entry object
// exists, tells the component how to make its window.
#include "automation/InprocServer.h"
#include "component/ConnSettings.h"
#include "component/clsLISResultEntry.h"
#include "resultentry/frmDownloaded.h"

namespace {

tessaly::automation::ServerClass resultEntryClass()
{
    auto serverClass = tessaly::automation::ServerClass::of<tessaly::component::clsLISResultEntry>();
    serverClass.create = [] {
        tessaly::resultentry::installResultEntryWindow();
        return std::static_pointer_cast<tessaly::automation::IDispatchObject>(
            std::make_shared<tessaly::component::clsLISResultEntry>());
    };
    return serverClass;
}

} // namespace

TESSALY_INPROC_SERVER(resultEntryClass(),
                      tessaly::automation::ServerClass::of<tessaly::component::ConnSettings>())
