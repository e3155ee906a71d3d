#include "ServerSettings.h"

#include "settings/SettingsStore.h"

namespace tessaly::db {

namespace {

const QString Application = QStringLiteral("Tessaly");
const QString Section = QStringLiteral("Server");

constexpr int LongestTimeoutSeconds = 86400;

QString setting(const char *key) { return settings::SettingsStore::read(Application, Section, QString::fromLatin1(key)); }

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
    result.dataSourceName = setting("DSN").trimmed();
    result.options = setting("Options").trimmed();
    result.lockTimeoutSeconds = seconds("LockTimeout", DefaultLockTimeoutSeconds);
    result.statementTimeoutSeconds = seconds("StatementTimeout", DefaultStatementTimeoutSeconds);
    return result;
}

} // namespace tessaly::db
