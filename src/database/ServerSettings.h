#pragma once

#include "tessaly_database_export.h"

#include <QString>

namespace tessaly::db {

// How the component reaches a server database: the component's own settings,
// application "Tessaly", section "Server", read afresh on every connection.
//
//   "Driver"   the ODBC driver, as registered with the driver manager (or the
//              full path of its library; a relative path is refused);
//              "FreeTDS" when not set
//   "DSN"      an ODBC data source to use instead of a driver
//   "Options"  further "key=value;..." attributes for the driver, added as
//              written (e.g. "TDS_Version=7.4", "Encrypt=no")
//   "LockTimeout"       whole seconds a call waits for a row or table another
//                       session holds before it fails; 5 when not set, 0 for
//                       no limit
//   "StatementTimeout"  whole seconds one call may run before the server stops
//                       it; 60 when not set, 0 for no limit
// A time-out that is not a whole number from 0 to 86400 reads as its default:
// a workstation never waits without end because of a typing error.
struct TESSALY_DATABASE_EXPORT ServerSettings
{
    static constexpr const char *DefaultDriver = "FreeTDS";
    static constexpr int DefaultLockTimeoutSeconds = 5;
    static constexpr int DefaultStatementTimeoutSeconds = 60;

    QString driver = QString::fromLatin1(DefaultDriver);
    QString dataSourceName;
    QString options;
    int lockTimeoutSeconds = DefaultLockTimeoutSeconds;
    int statementTimeoutSeconds = DefaultStatementTimeoutSeconds;

    // Throws a provider error for a Driver that is a relative path.
    static ServerSettings read();
};

} // namespace tessaly::db
