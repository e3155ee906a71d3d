#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tessaly::bench {

// The PostgreSQL test server that scripts/pg-test-server.sh started, from its
// TESSALY_TEST_PG_* variables, and one database on it. The superuser logs on
// over loopback without a password, so no password is ever held here.
struct ServerTarget
{
    QString host;
    QString port;
    QString user;
    QString driver; // the ODBC driver registered for the server
    QString database;

    // Nothing when the environment names no server.
    static std::optional<ServerTarget> fromEnvironment();

    // The component's OLE DB style connection string for `database`.
    QString connectionString() const;
    QString connectionString(const QString &otherDatabase) const;
    // The ODBC connection string of the baseline, with psqlODBC's options
    // for one round trip per call.
    std::string odbcConnectionString() const;
    // A libpq conninfo.
    std::string libpqConnectionString() const;
};

} // namespace tessaly::bench
