#pragma once

#include "CommandTable.h"

#include <QList>

namespace tessaly::host {

// The commands that take analysers' results in (ASTM over LIS1-A): import
// from a file or standard input, and listen on a TCP port.
QList<CommandSpec> astmCommands();

} // namespace tessaly::host
