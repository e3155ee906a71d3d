#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessaly::interfaces {

// The control characters of the LIS1-A (E1381) low-level protocol.
namespace AstmControl {
constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char EOT = '\x04';
constexpr char ENQ = '\x05';
constexpr char ACK = '\x06';
constexpr char NAK = '\x15';
constexpr char ETB = '\x17';
constexpr char CR = '\r';
constexpr char LF = '\n';
} // namespace AstmControl

// How a frame may end after its checksum. On the wire it is CR LF; files
// and serial captures often lost one of the two (or the last LF of all).
enum class AstmFrameEnd { Strict, Lenient };

// One LIS1-A frame: STX, frame number (0-7), text, ETB (the record goes on
// in the next frame) or ETX, two hexadecimal checksum digits, CR LF.
struct TESSALY_INTERFACES_EXPORT AstmFrame
{
    enum class Status { Complete, Incomplete, Bad };

    // The most text one frame may carry. The standard's 240 characters is
    // exceeded by real analysers, which send a whole message in one frame.
    static constexpr qsizetype MaxText = 1 << 16;

    Status status = Status::Incomplete;
    qsizetype length = 0; // bytes the frame takes from its STX on, ends included
    int number = 0;
    QByteArray text;   // between the frame number and ETB/ETX
    bool last = false; // ended with ETX
    QString why;       // what is wrong with a Bad frame

    // The frame starting at input[start], which is STX.
    static AstmFrame parse(QByteArrayView input, qsizetype start, AstmFrameEnd end);
    // The two checksum digits of a frame: the sum modulo 256 of the bytes from
    // the frame number to ETB or ETX, both included, in upper-case hexadecimal.
    static QByteArray checksum(QByteArrayView numberToEnd);
    // A whole frame as a sender writes it.
    static QByteArray build(int number, QByteArrayView text, bool last);
};

// "0x02" for a byte, as refusals name control characters.
TESSALY_INTERFACES_EXPORT QString astmByteName(char byte);

} // namespace tessaly::interfaces
