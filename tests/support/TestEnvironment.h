#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tessaly::testing {

// A throwaway home for one test: its own settings folder and class registry,
// so that no test reads or writes the user's. Restores the environment when
// it goes out of scope.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString settingsFolder() const;
    QString registryFile() const;

    // Source tree and component folder, as CTest passes them.
    static QString sourceDir();
    static QString componentDir();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldSettings;
    QByteArray m_oldRegistry;
    bool m_hadSettings;
    bool m_hadRegistry;
};

} // namespace tessaly::testing
