#pragma once

#include "tessaly_interfaces_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace tessaly::interfaces {

// A TCP port an analyser connects to, speaking LIS1-A over the connection
// (AstmLink): one analyser at a time, each transmission handed over when
// its EOT comes. SIGINT and SIGTERM stop it cleanly between two reads: the
// connection is closed and run() returns; a transmission not yet ended is
// dropped, as the analyser sends it again.
class TESSALY_INTERFACES_EXPORT AstmListener
{
public:
    using Transmission = std::function<void(const QList<QByteArray> &records)>;
    using Log = std::function<void(const QString &line)>;

    // Binds address:port (port 0: one the system chooses). Throws
    // std::runtime_error with the system's reason when it cannot.
    AstmListener(const QString &address, quint16 port);
    ~AstmListener();
    AstmListener(const AstmListener &) = delete;
    AstmListener &operator=(const AstmListener &) = delete;

    quint16 port() const { return m_port; }

    // Serves connections until SIGINT or SIGTERM; returns the signal's number.
    int run(const Transmission &onTransmission, const Log &log);

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace tessaly::interfaces
