// Every program and library of the build finds the libraries it loads by its
// own place, never through the working folder: an empty or relative entry of
// a RUNPATH is searched from whatever folder the process runs in, so a file
// put there under a library's name would be loaded instead.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::testing::TestEnvironment;

namespace {

bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF", 4);
}

// The ELF files of a folder: the build's programs or its component folder.
QStringList elfFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (isElf(QDir(folder).filePath(name)))
            files << QDir(folder).filePath(name);
    return files;
}

struct DynamicPaths
{
    QStringList runpath; // one entry per element, empty ones kept
    bool hasRunpath = false;
    bool hasRpath = false;
};

DynamicPaths dynamicPaths(const QString &file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    EXPECT_TRUE(readelf.waitForFinished(30000)) << file.toStdString();
    const QString out = QString::fromUtf8(readelf.readAllStandardOutput());
    DynamicPaths paths;
    static const QRegularExpression entry(QStringLiteral("\\((RUNPATH|RPATH)\\)\\s+Library r(?:un)?path: \\[(.*)\\]"));
    for (auto match = entry.globalMatch(out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (m.captured(1) == QLatin1String("RPATH")) {
            paths.hasRpath = true;
            continue;
        }
        paths.hasRunpath = true;
        paths.runpath = m.captured(2).split(QLatin1Char(':'));
    }
    return paths;
}

TEST(RunPath, EveryBuiltProgramAndLibraryHasOneWithoutEmptyOrRelativeEntries)
{
    const QStringList files = elfFiles(QStringLiteral(TESSALY_BIN_DIR)) + elfFiles(TestEnvironment::componentDir());
    ASSERT_GE(files.size(), 20) << "the build's programs and libraries were not found";
    for (const QString &file : files) {
        const DynamicPaths paths = dynamicPaths(file);
        EXPECT_TRUE(paths.hasRunpath) << file.toStdString() << " has no RUNPATH";
        // DT_RPATH would be searched before LD_LIBRARY_PATH and for every
        // library the object's dependencies load.
        EXPECT_FALSE(paths.hasRpath) << file.toStdString() << " has an RPATH";
        for (const QString &element : paths.runpath)
            EXPECT_TRUE(element.startsWith(QLatin1String("$ORIGIN")) || element.startsWith(QLatin1Char('/')))
                << file.toStdString() << ": the entry \"" << element.toStdString() << "\" of "
                << paths.runpath.join(QLatin1Char(':')).toStdString() << " is searched from the working folder";
    }
}

// The loader's own account of where it looked, for a program started in a
// folder that holds a file under the name of a library it loads.
TEST(RunPath, TheHostProgramLooksForNoLibraryInTheFolderItRunsIn)
{
    QTemporaryDir work;
    for (const char *name : {"libQt6Core.so.6", "libtessaly_automation.so", "libsqlite3.so.0"}) {
        QFile planted(work.filePath(QLatin1String(name)));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("not a library");
    }
    QProcess host;
    host.setWorkingDirectory(work.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-host"), {QStringLiteral("--help")});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0);
    const QString log = QString::fromLocal8Bit(host.readAllStandardError());
    static const QRegularExpression tried(QStringLiteral("trying file=(\\S+)"));
    int tries = 0;
    for (auto match = tried.globalMatch(log); match.hasNext();) {
        const QString path = match.next().captured(1);
        ++tries;
        EXPECT_TRUE(path.startsWith(QLatin1Char('/'))) << "the loader tried " << path.toStdString()
                                                        << " in the working folder";
    }
    EXPECT_GT(tries, 0) << log.toStdString();
}

} // namespace
