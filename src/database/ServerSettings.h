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
struct TESSALY_DATABASE_EXPORT ServerSettings
{
    static constexpr const char *DefaultDriver = "FreeTDS";

    QString driver = QString::fromLatin1(DefaultDriver);
    QString dataSourceName;
    QString options;

    // Throws a provider error for a Driver that is a relative path.
    static ServerSettings read();
};

} // namespace tessaly::db
