#pragma once

#include "tessaly_settings_export.h"

#include <QString>

namespace tessaly::settings {

// The per-user settings store: values read by (application, section, key).
// One INI file per application in the user's configuration folder, or in the
// folder that TESSALY_SETTINGS_DIR names. The component only reads; the host
// program and tests write.
//
// The application names a file in the folder, so a name that would reach
// outside it or name no file there (path separators, control characters, a
// name too long for a file) is refused: read and write throw
// std::invalid_argument naming what was wrong. A write the file system
// refuses throws std::runtime_error naming the file; nothing is half-kept.
class TESSALY_SETTINGS_EXPORT SettingsStore
{
public:
    // A missing file, section or key reads as empty text.
    static QString read(const QString &application, const QString &section, const QString &key);
    static void write(const QString &application, const QString &section, const QString &key,
                      const QString &value);

    // Folder that holds the INI files.
    static QString folder();
    static QString filePath(const QString &application);

    // Why `application` cannot name a settings file; empty when it can.
    static QString refusal(const QString &application);
};

} // namespace tessaly::settings
