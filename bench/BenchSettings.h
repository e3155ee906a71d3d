#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tessaly::bench {

// The folder the bench keeps its data in: $TESSALY_BENCH_DATA, else the
// system's temporary folder.
QString benchDataFolder();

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

} // namespace tessaly::bench
