#pragma once

#include "tessaly_interfaces_export.h"

#include "AstmResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly::interfaces {

// One message of the input: a header record (H) up to its terminator (L).
struct AstmMessage
{
    int number = 0;      // from 1, in the input
    int firstRecord = 0; // the number of its first record in the input, from 1
    QList<QByteArray> records;
};

// Reads ASTM E1394 (CLSI LIS2-A2) messages: header (H), patient (P), order
// (O), result (R), comment (C) and terminator (L) records, with the
// delimiters the header defines. Manufacturer (M), scientific (S) and query
// (Q) records are allowed and read no further.
class TESSALY_INTERFACES_EXPORT AstmMessageParser
{
public:
    // The input's records cut into messages, each beginning at a header
    // record. Records before the first header, or after a terminator and
    // before the next header, form a message of their own, which results()
    // refuses.
    static QList<AstmMessage> split(const QList<QByteArray> &records);

    // The results of one message. `instrument`, when not empty, is the
    // analyser they are kept under; otherwise the header's sender (H field
    // 5, first component), else the result record's instrument (R field 14). Throws AstmError naming the record, and the field where
    // one is at fault, for anything the message breaks: no header first, no
    // terminator last, a terminator saying the sender aborted, a result
    // before any order, an order without a specimen, a result without a
    // test, a date that is no date.
    static QList<AstmResult> results(const AstmMessage &message, const QString &instrument = {});
};

} // namespace tessaly::interfaces
