#include "SettingsStore.h"

#include "ScopedUmask.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace tessaly::settings {

namespace {
QString settingsKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// The name as a message shows it: control characters escaped, a long one
// cut. (The settings store depends on Qt alone, so it has its own.)
QString shownName(const QString &name)
{
    QString shown;
    for (const QChar c : name.left(60))
        shown += c.category() == QChar::Other_Control ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                                       : QString(c);
    return name.size() > 60 ? shown + QStringLiteral("...") : shown;
}

void checkApplication(const QString &application)
{
    const QString why = SettingsStore::refusal(application);
    if (!why.isEmpty())
        throw std::invalid_argument(QStringLiteral("The settings application name \"%1\" cannot name a settings file "
                                                   "(%2); no setting was read or written.")
                                        .arg(shownName(application), why)
                                        .toStdString());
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

QString SettingsStore::refusal(const QString &application)
{
    if (application.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    for (const QChar c : application) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("it contains the path separator %1").arg(c);
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("it contains a control character");
    }
    // File systems take names of at most 255 bytes.
    if ((application + QStringLiteral(".ini")).toUtf8().size() > 255)
        return QStringLiteral("it is too long for a file name");
    return {};
}

QString SettingsStore::filePath(const QString &application)
{
    checkApplication(application);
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
    // The connection settings hold a database password: every settings file
    // and the folder are created readable by their owner only, from the
    // first byte on (a file narrowed after writing could be read meanwhile).
    const ScopedUmask ownerOnly(ScopedUmask::OwnerOnly);
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = filePath(application);
    {
        QSettings store(path, QSettings::IniFormat);
        store.setValue(settingsKey(section, key), value);
        store.sync();
        if (store.status() != QSettings::NoError)
            throw std::runtime_error(
                QStringLiteral("The settings file %1 cannot be written; the setting was not stored.")
                    .arg(QDir::toNativeSeparators(path))
                    .toStdString());
    }
    // A file made by an older version keeps no wider permission either.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tessaly::settings
