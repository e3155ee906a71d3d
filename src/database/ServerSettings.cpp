#include "ServerSettings.h"

#include "DatabaseErrors.h"

#include "automation/ShownText.h"
#include "settings/SettingsStore.h"

#include <QDir>

namespace tessaly::db {

namespace {

const QString Application = QStringLiteral("Tessaly");
const QString Section = QStringLiteral("Server");

constexpr int LongestTimeoutSeconds = 86400;

QString setting(const char *key) { return settings::SettingsStore::read(Application, Section, QString::fromLatin1(key)); }

// The driver manager takes a Driver with a slash for the path of a library
// and loads it; a relative one is found from whatever folder the host runs
// in, so a file placed there would be loaded into the host.
void checkDriver(const QString &driver)
{
    if (!driver.contains(QLatin1Char('/')) || QDir::isAbsolutePath(driver))
        return;
    throw DatabaseError::providerError(
        QStringLiteral("The ODBC driver \"%1\" (Tessaly Server Driver) is a relative path, which would load a "
                       "library from the folder the host runs in; name a driver registered with unixODBC (such as "
                       "PostgreSQL Unicode) or the full path of its library.")
            .arg(automation::ShownText::of(driver)));
}

int seconds(const char *key, int fallback)
{
    bool ok = false;
    const int value = setting(key).trimmed().toInt(&ok);
    return ok && value >= 0 && value <= LongestTimeoutSeconds ? value : fallback;
}

} // namespace

ServerSettings ServerSettings::read()
{
    ServerSettings result;
    const QString driver = setting("Driver").trimmed();
    if (!driver.isEmpty())
        result.driver = driver;
    checkDriver(result.driver);
    result.dataSourceName = setting("DSN").trimmed();
    result.options = setting("Options").trimmed();
    result.lockTimeoutSeconds = seconds("LockTimeout", DefaultLockTimeoutSeconds);
    result.statementTimeoutSeconds = seconds("StatementTimeout", DefaultStatementTimeoutSeconds);
    return result;
}

} // namespace tessaly::db
