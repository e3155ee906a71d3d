#pragma once

#include <QTextStream>

namespace tessaly::host {

// The host program's standard output and error as text streams. One stream
// for each in the whole program: two streams buffering the same file would
// write their texts out of order.
class Console
{
public:
    static QTextStream &out();
    static QTextStream &err();
};

} // namespace tessaly::host
