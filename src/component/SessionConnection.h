#pragma once

#include "tessaly_component_export.h"

#include "ConnSettings.h"
#include "database/Connection.h"

namespace tessaly::component {

// The owner of the thread's shared connection to the laboratory. Creating
// one opens the connection string that the connection settings give for the
// laboratory and makes it the session's connection (SessionState::Conn);
// destroying it closes the connection and takes it out of the session. The
// public class, the host program's report command and the tests each hold
// one for as long as the session works.
class TESSALY_COMPONENT_EXPORT SessionConnection
{
public:
    // Throws 3705 when the thread's session connection is open already (the
    // open one is left as it is), and the provider's error when the
    // laboratory cannot be opened; nothing is left open then.
    explicit SessionConnection(const ConnSettings &settings = ConnSettings());
    ~SessionConnection();
    SessionConnection(const SessionConnection &) = delete;
    SessionConnection &operator=(const SessionConnection &) = delete;

    db::Connection &get() { return m_connection; }

private:
    db::Connection m_connection;
};

// The calling thread's open session connection, for every database call of
// the windows and reports. Throws 3704 when none is open (never created,
// released, or closed).
TESSALY_COMPONENT_EXPORT db::Connection &sessionConnection();

// Makes the session connection's link to a server again when it is found
// broken (a server restarted, a session ended on it), before a save or a
// request's showing; returns whether it did, so that the caller tells the
// user with ReconnectedNotice. Throws 3704 when no connection is open and
// the connection's failure when the server cannot be reached.
TESSALY_COMPONENT_EXPORT bool reconnectSessionIfLost();

// What the user is told when the laboratory server was connected anew.
TESSALY_COMPONENT_EXPORT extern const QString ReconnectedNotice;
constexpr int ReconnectedNoticeStyle = 64; // OK, information icon

} // namespace tessaly::component
