#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tessaly::interfaces {

// The records of an analyser's input read from a file or a capture, in
// order, each without its CR. Input that begins with ENQ or STX (blanks
// before it allowed) is framed as LIS1-A sends it: frames are checked
// (frame number in sequence from 1 after each ENQ, checksum) and their
// texts joined, ETB continuing a record in the next frame; ENQ, EOT, ACK,
// NAK and line ends between frames are the protocol's and pass. Any other
// input is records as plain text, one a line (CR, LF or CR LF).
class TESSALY_INTERFACES_EXPORT AstmFrameReader
{
public:
    // The most input one reading takes.
    static constexpr qsizetype MaxInput = qsizetype(64) << 20;

    static bool isFramed(QByteArrayView input);
    // Throws AstmError naming the frame and its first byte for a frame that
    // is bad, cut off or out of sequence, and for input outside any frame.
    static QList<QByteArray> records(QByteArrayView input);
    // The records of the texts of one transmission's frames, joined.
    static QList<QByteArray> recordsOfText(QByteArrayView text);

private:
    static QList<QByteArray> framedRecords(QByteArrayView input);
};

} // namespace tessaly::interfaces
