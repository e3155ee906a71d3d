#pragma once

#include "ServerTarget.h"

#include "database/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tessaly::bench {

// Settings of the bench's own, in a folder of their own, so that a run reads
// nothing of the user's and writes nothing there.
class BenchSettings
{
public:
    BenchSettings();
    // Names the ODBC driver the component reaches the server with.
    void useServerDriver(const QString &driver);

private:
    QTemporaryDir m_dir;
};

// The folder the bench keeps its data in: $TESSALY_BENCH_DATA, else the
// system's temporary folder.
QString benchDataFolder();

// A fresh embedded demo laboratory in a temporary folder, removed at the end.
class EmbeddedLaboratory
{
public:
    EmbeddedLaboratory();
    QString folder() const;
    QString connectionString() const;

private:
    QTemporaryDir m_dir;
};

// A fresh demo laboratory on the test server (its database "laboratory",
// replaced if there is one), dropped at the end; or, with a name given, a
// database that is there already and is kept.
class ServerLaboratory
{
public:
    explicit ServerLaboratory(const ServerTarget &server, const QString &existing = {});
    ~ServerLaboratory();
    ServerLaboratory(const ServerLaboratory &) = delete;
    ServerLaboratory &operator=(const ServerLaboratory &) = delete;

    const ServerTarget &target() const { return m_target; }

private:
    void dropDatabase() const;

    ServerTarget m_target;
    bool m_owned = false;
};

} // namespace tessaly::bench
