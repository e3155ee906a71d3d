#include "HostProgram.h"

#include <QStringList>

int main(int argc, char **argv)
{
    // No Qt application object here: like a host written in C, this program
    // leaves it to the component to make one when a window opens.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return tessaly::host::HostProgram().run(arguments);
}
