#pragma once

#include "tessaly_automation_export.h"

#include "TypeDescription.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly::automation {

// One creatable class as the registry knows it.
struct TESSALY_AUTOMATION_EXPORT ClassRegistration
{
    QString progId;         // e.g. "Tessaly.clsLISResultEntry"
    QString classId;        // GUID text, fixed per class
    QString libraryPath;    // absolute path of the library that serves it
    TypeDescription typeDescription;
};

// The per-user class registry: a JSON file mapping programmatic identifiers
// to the library serving the class, its class identifier and its type
// description. The file is TESSALY_REGISTRY when that is set, otherwise
// <generic data location>/tessaly/registry.json.
//
// Every call reads the file afresh, so registrations made by another process
// are seen at once; changes are written atomically under a lock file, so
// concurrent registrations do not lose each other's entries. Programmatic
// identifiers compare case-insensitively, as automation's do.
//
// Failures (an unreadable or corrupt file, a file that cannot be written)
// throw AutomationError 5 with the file and reason in the description; a
// corrupt file is never overwritten. A lookup refuses, the same way, an entry
// that is malformed or whose library is not named by the full, plain path
// of its own file (a relative path, ".." or a symbolic link would let another
// library than the registered one be loaded).
class TESSALY_AUTOMATION_EXPORT ClassRegistry
{
public:
    ClassRegistry();                              // the default file, as above
    explicit ClassRegistry(QString filePath);

    static QString defaultFilePath();
    const QString &filePath() const { return m_filePath; }

    // Adds the class, or replaces the entry of the same programmatic identifier.
    void registerClass(const ClassRegistration &registration) const;
    // Removes the entry; returns whether there was one.
    bool unregisterClass(const QString &progId) const;

    std::optional<ClassRegistration> lookup(const QString &progId) const;
    QList<ClassRegistration> entries() const;

private:
    QString m_filePath;
};

} // namespace tessaly::automation
