#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace tessaly::interfaces {

// The receiving side of the LIS1-A (E1381) link, as bytes in and answers
// out, without any socket: ENQ is answered ACK and opens a transmission;
// each frame is answered ACK when its number and checksum are right (a
// frame sent again after a lost ACK is acknowledged and dropped) and NAK
// otherwise, so that the sender sends it again; EOT ends the transmission,
// whose records are then ready. A receiver timeout (timedOut) drops an
// unfinished transmission, as the standard's 30 seconds do.
class TESSALY_INTERFACES_EXPORT AstmLink
{
public:
    // The receiver's timeout of the standard, in milliseconds.
    static constexpr int TimeoutMs = 30000;

    // Takes bytes from the sender; returns the answer to send back.
    QByteArray receive(QByteArrayView bytes);
    // The records of each transmission ended since the last call.
    QList<QList<QByteArray>> takeTransmissions();
    // What the link refused or dropped since the last call, for the log.
    QStringList takeNotes();
    // The sender went quiet for longer than the timeout.
    void timedOut();
    bool inTransmission() const { return m_state == State::Transfer; }

private:
    enum class State { Idle, Transfer };

    QByteArray frameAnswer();
    void endTransmission();
    void dropTransmission(const QString &why);

    State m_state = State::Idle;
    QByteArray m_buffer;  // bytes of a frame not yet complete
    QByteArray m_text;    // the transmission's frame texts so far
    int m_expected = 1;   // the next frame's number
    QList<QList<QByteArray>> m_done;
    QStringList m_notes;
};

} // namespace tessaly::interfaces
