#pragma once

#include "CommandTable.h"

#include <QStringList>

namespace tessaly::host {

// tessaly-host plays the laboratory information system: it registers the
// components, prepares an embedded laboratory and the settings, and opens a
// request through the component's C interface exactly as a host would. Its
// report command draws a request's result report into a PDF file without
// any window, through the reporting module itself.
class HostProgram
{
public:
    HostProgram();

    // Runs one command; returns the process exit code (ExitCode).
    int run(const QStringList &arguments);

private:
    int open(const CommandLine &line);
    int registerComponents(bool unregister);
    int init(const CommandLine &line);
    int settingsGet(const CommandLine &line);
    int settingsSet(const CommandLine &line);
    int connstr(const CommandLine &line);
    int report(const CommandLine &line);
    int history(const CommandLine &line);
    int criticals(const CommandLine &line);
    int deliveries(const CommandLine &line);
    int labGet(const CommandLine &line);
    int labSet(const CommandLine &line);

    CommandTable m_commands;
};

} // namespace tessaly::host
