#include "ServerTarget.h"

#include "database/ConnectionString.h"

namespace tessaly::bench {

std::optional<ServerTarget> ServerTarget::fromEnvironment()
{
    ServerTarget target;
    target.host = qEnvironmentVariable("TESSALY_TEST_PG_HOST");
    target.port = qEnvironmentVariable("TESSALY_TEST_PG_PORT");
    target.user = qEnvironmentVariable("TESSALY_TEST_PG_USER");
    target.driver = qEnvironmentVariable("TESSALY_TEST_PG_DRIVER");
    if (target.host.isEmpty() || target.port.isEmpty() || target.user.isEmpty() || target.driver.isEmpty())
        return std::nullopt;
    return target;
}

QString ServerTarget::connectionString() const { return connectionString(database); }

QString ServerTarget::connectionString(const QString &otherDatabase) const
{
    using db::ConnectionString;
    return QStringLiteral("Provider=SQLOLEDB.8;User ID=%1;Password =;Persist Security Info=False;"
                          "Initial Catalog=%2;Data Source=%3")
        .arg(ConnectionString::quoteValue(user), ConnectionString::quoteValue(otherDatabase),
             ConnectionString::quoteValue(host + u',' + port));
}

std::string ServerTarget::odbcConnectionString() const
{
    // Server-side prepared statements, no cursor of fetches, a failure
    // rolls back the transaction rather than a savepoint per statement, and
    // a prepared statement keeps its generic plan: the session the component
    // opens (db::OdbcConnectionString), so both sides run the same plans.
    return QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;UID=%5;"
                          "Protocol=7.4-1;UseDeclareFetch=0;UseServerSidePrepare=1;CommLog=0;Debug=0;TextAsLongVarchar=0;"
                          "pqopt=options=-cplan_cache_mode=force_generic_plan")
        .arg(driver, host, port, database, user)
        .toStdString();
}

std::string ServerTarget::libpqConnectionString() const
{
    // The session settings of the component's connections, as above.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 options='-cplan_cache_mode=force_generic_plan'")
        .arg(host, port, database, user)
        .toStdString();
}

} // namespace tessaly::bench
