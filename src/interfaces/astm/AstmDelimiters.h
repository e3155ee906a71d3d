#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArrayView>

namespace tessaly::interfaces {

// The four delimiters a message's header record defines right after its
// "H": field, repeat, component and escape ("H|\^&" gives |, \, ^ and &).
struct TESSALY_INTERFACES_EXPORT AstmDelimiters
{
    char field = '|';
    char repeat = '\\';
    char component = '^';
    char escape = '&';

    // The delimiters of a header record. Throws AstmError naming the record
    // (recordNumber) for a header too short to define them, for delimiters
    // that are letters, digits, blanks or control characters, and for a
    // character used twice.
    static AstmDelimiters fromHeader(QByteArrayView header, int recordNumber);
};

} // namespace tessaly::interfaces
