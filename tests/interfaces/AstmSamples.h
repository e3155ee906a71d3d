#pragma once

#include "TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace tessaly::testing {

// The folder of the real analyser captures the import is tested against.
// They stay outside the repository: TESSALY_ASTM_SAMPLES names the folder,
// else it is shared/astm-samples beside the source tree or above it (a
// worktree lies deeper). Empty when none is found.
inline QString astmSamplesFolder()
{
    const QString named = qEnvironmentVariable("TESSALY_ASTM_SAMPLES");
    if (!named.isEmpty())
        return named;
    QDir dir(TestEnvironment::sourceDir());
    for (int up = 0; up < 4 && dir.cdUp(); ++up)
        if (QFile::exists(dir.filePath(QStringLiteral("shared/astm-samples/README.md"))))
            return dir.filePath(QStringLiteral("shared/astm-samples"));
    return {};
}

// A capture's bytes; empty when the folder or file is missing.
inline QByteArray astmSample(const QString &name)
{
    QFile file(QDir(astmSamplesFolder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tessaly::testing

// Skips a test whose captures are not on this machine, saying where they were looked for.
#define REQUIRE_ASTM_SAMPLES()                                                                             \
    do {                                                                                                   \
        if (::tessaly::testing::astmSamplesFolder().isEmpty())                                            \
            GTEST_SKIP() << "No shared/astm-samples above " << ::tessaly::testing::TestEnvironment::sourceDir().toStdString() \
                         << "; set TESSALY_ASTM_SAMPLES";                                                 \
    } while (false)
