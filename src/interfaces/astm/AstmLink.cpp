/*
 * Runs the receiver's half of the transfer as a two-state machine fed byte by byte. Idle waits for
 * ENQ; Transfer collects a frame in m_buffer from its STX on and tries to parse it after each
 * byte. Texts of accepted frames are joined in m_text, and EOT turns them into records queued in
 * m_done. The caller sends back what receive() returns, calls timedOut() on silence and then
 * empties the two queues with the take methods.
 */
#include "AstmLink.h"

#include "AstmFrame.h"
#include "AstmFrameReader.h"

namespace tessaly::interfaces {

using namespace AstmControl;

QByteArray AstmLink::receive(QByteArrayView bytes)
{
    QByteArray answer;
    for (char c : bytes) {
        if (m_state == State::Idle) {
            // Between transmissions only ENQ counts; line noise is dropped.
            if (c == ENQ) {
                m_state = State::Transfer;
                m_expected = 1;
                m_text.clear();
                m_buffer.clear();
                answer += ACK;
            }
            continue;
        }
        // Control characters are acted on only between frames; once STX has started a frame, every
        // byte belongs to it until frameAnswer() clears the buffer.
        if (m_buffer.isEmpty()) {
            if (c == EOT) {
                endTransmission();
            } else if (c == ENQ) {
                // Dropping sets the state to Idle, so Transfer must be set again afterwards for
                // the new transmission.
                dropTransmission(QStringLiteral("a new ENQ came before the transmission's EOT"));
                m_state = State::Transfer;
                answer += ACK;
            } else if (c == STX) {
                m_buffer += c;
            }
            continue;
        }
        m_buffer += c;
        answer += frameAnswer();
    }
    return answer;
}

QByteArray AstmLink::frameAnswer()
{
    const AstmFrame frame = AstmFrame::parse(m_buffer, 0, AstmFrameEnd::Strict);
    if (frame.status == AstmFrame::Status::Incomplete) {
        if (m_buffer.size() <= AstmFrame::MaxText + 8)
            return {};
        m_notes << QStringLiteral("A frame went on past %1 bytes without ending; answered NAK.").arg(AstmFrame::MaxText);
        m_buffer.clear();
        return QByteArray(1, NAK);
    }
    m_buffer.clear();
    if (frame.status == AstmFrame::Status::Bad) {
        m_notes << QStringLiteral("Frame %1 refused, answered NAK: %2").arg(m_expected).arg(frame.why);
        return QByteArray(1, NAK);
    }
    // Frame numbers run 1 to 7, then 0, then 1 again, and adding 7 modulo 8 steps one back: with 1
    // expected, the previous is 0. At the very start nothing has been taken, so a frame 0 there is
    // no repeat and falls through to the NAK below.
    if (frame.number == (m_expected + 7) % 8 && !(m_expected == 1 && m_text.isEmpty()))
        return QByteArray(1, ACK); // sent again after our ACK was lost: taken already
    if (frame.number != m_expected) {
        m_notes << QStringLiteral("Frame number %1 refused where %2 comes next; answered NAK.")
                       .arg(frame.number)
                       .arg(m_expected);
        return QByteArray(1, NAK);
    }
    m_expected = (m_expected + 1) % 8;
    m_text += frame.text;
    // Frame texts are joined without a separator so that a record split over frames becomes whole
    // again. Only a last frame closes its record, which keeps the next frame's text from running
    // into it.
    if (frame.last && !m_text.endsWith(CR))
        m_text += CR;
    return QByteArray(1, ACK);
}

void AstmLink::endTransmission()
{
    m_done << AstmFrameReader::recordsOfText(m_text);
    m_text.clear();
    m_state = State::Idle;
}

void AstmLink::dropTransmission(const QString &why)
{
    if (!m_text.isEmpty() || !m_buffer.isEmpty())
        m_notes << QStringLiteral("An unfinished transmission was dropped: %1.").arg(why);
    m_text.clear();
    m_buffer.clear();
    m_expected = 1;
    m_state = State::Idle;
}

void AstmLink::timedOut()
{
    if (m_state == State::Transfer)
        dropTransmission(QStringLiteral("the analyser sent nothing for %1 seconds").arg(TimeoutMs / 1000));
}

QList<QList<QByteArray>> AstmLink::takeTransmissions() { return std::exchange(m_done, {}); }

QStringList AstmLink::takeNotes() { return std::exchange(m_notes, {}); }

} // namespace tessaly::interfaces
