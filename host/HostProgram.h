#pragma once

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
    // Runs one command; returns the process exit code.
    int run(const QStringList &arguments);

private:
    int open(const QStringList &args);
    int registerComponents(bool unregister);
    int init(const QStringList &args);
    int settings(const QStringList &args);
    int connstr(const QStringList &args);
    int report(const QStringList &args);
    int usage(int exitCode) const;
};

} // namespace tessaly::host
