#pragma once

#include <QString>

namespace tessaly::reporting {

// A library of this module that is loaded only when a process first needs
// it, from the component's folder (ComponentFolder): the viewer's pages
// (Qt PDF) and printer output (Qt Print Support). A process that only writes
// reports into files loads neither, nor what they bring with them.
class OnDemandLibrary
{
public:
    // The address of the entry point NAME of the library FILE, opened once
    // and kept for the process. Throws AutomationError 48 naming the library
    // and the reason when it cannot be loaded or lacks the entry point.
    static void *entryPoint(const QString &fileName, const char *name, const QString &purpose);
};

} // namespace tessaly::reporting
