#pragma once

#include "ServerTarget.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tessaly::bench {

// An embedded demo laboratory with N generated requests, made once by
// `tessaly-host init FOLDER --scale N` and kept in the bench data folder
// (scale-N-KEY/lab, KEY naming the scripts it was made from) for every later
// run: the million-request laboratory is made once, not on every run.
class ScaleLaboratory
{
public:
    // Nothing when the host program beside this one cannot generate
    // laboratories; `why` then says so.
    static std::optional<ScaleLaboratory> obtain(int64_t requests, QString &why);
    // The same on a test server, by `tessaly-host init --server --scale N`:
    // made afresh in its database "laboratory" (replaced), since a test
    // server's cluster lasts one run.
    static std::optional<ScaleLaboratory> generateOnServer(const ServerTarget &server, int64_t requests,
                                                           QString &why);

    const QString &connectionString() const { return m_connectionString; }
    // The embedded laboratory's folder; empty on a server.
    const QString &folder() const { return m_folder; }
    const std::optional<ServerTarget> &server() const { return m_server; }
    int64_t requests() const { return m_requests; }

private:
    ScaleLaboratory(QString connectionString, QString folder, std::optional<ServerTarget> server, int64_t requests)
        : m_connectionString(std::move(connectionString)), m_folder(std::move(folder)), m_server(std::move(server)),
          m_requests(requests)
    {
    }

    QString m_connectionString;
    QString m_folder;
    std::optional<ServerTarget> m_server;
    int64_t m_requests = 0;
};

} // namespace tessaly::bench
