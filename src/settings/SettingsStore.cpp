#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace tessaly::settings {

namespace {
QString settingsKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

QString SettingsStore::folder()
{
    const QString overridden = qEnvironmentVariable("TESSALY_SETTINGS_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tessaly");
}

QString SettingsStore::filePath(const QString &application)
{
    return QDir(folder()).filePath(application + QStringLiteral(".ini"));
}

QString SettingsStore::read(const QString &application, const QString &section, const QString &key)
{
    const QString path = filePath(application);
    if (!QFile::exists(path))
        return {};
    const QSettings store(path, QSettings::IniFormat);
    return store.value(settingsKey(section, key)).toString();
}

void SettingsStore::write(const QString &application, const QString &section, const QString &key,
                          const QString &value)
{
    QDir().mkpath(folder());
    const QString path = filePath(application);
    {
        QSettings store(path, QSettings::IniFormat);
        store.setValue(settingsKey(section, key), value);
        store.sync();
    }
    // The connection settings hold a database password: keep every settings
    // file readable by its owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tessaly::settings
