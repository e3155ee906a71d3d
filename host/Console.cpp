/*
 * Hands out function-local static streams, built on first use and kept until exit.
 */
#include "Console.h"

#include <cstdio>

namespace tessaly::host {

QTextStream &Console::out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &Console::err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace tessaly::host
