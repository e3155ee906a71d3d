#include "ScaleLaboratory.h"

#include "BenchSettings.h"

#include "database/LaboratoryBuilder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tessaly::bench {

namespace {

const QString CompleteMark = QStringLiteral("complete");

// $BENCH_HOST, else the host program built beside this one.
QString hostProgram()
{
    const QString chosen = qEnvironmentVariable("BENCH_HOST");
    return chosen.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaly-host"))
                            : chosen;
}

// The embedded engine's scripts the laboratory is made from: a laboratory
// generated from other scripts is another laboratory.
QString scriptsKey()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir scripts(QDir(db::LaboratoryBuilder::scriptsFolder()).filePath(QStringLiteral("sqlite")));
    for (const QString &name : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(scripts.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            hash.addData(name.toUtf8());
            hash.addData(file.readAll());
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(12));
}

bool hostGenerates()
{
    QProcess help;
    help.start(hostProgram(), {QStringLiteral("init"), QStringLiteral("--help")});
    if (!help.waitForFinished(60000))
        return false;
    return help.readAllStandardOutput().contains("--scale");
}

} // namespace

std::optional<ScaleLaboratory> ScaleLaboratory::obtain(int64_t requests, QString &why)
{
    const QString home = QDir(benchDataFolder()).filePath(QStringLiteral("scale-%1-%2").arg(requests).arg(scriptsKey()));
    const QString folder = QDir(home).filePath(QStringLiteral("lab"));
    if (QFileInfo::exists(QDir(home).filePath(CompleteMark)))
        return ScaleLaboratory(folder, requests);
    if (!QFileInfo(hostProgram()).isExecutable() || !hostGenerates()) {
        why = QStringLiteral("%1 cannot generate laboratories (init --scale)").arg(hostProgram());
        return std::nullopt;
    }
    // A run that broke off left a half-made laboratory: it is made afresh.
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QProcess init;
    init.setProcessChannelMode(QProcess::ForwardedChannels);
    init.start(hostProgram(), {QStringLiteral("init"), folder, QStringLiteral("--scale"), QString::number(requests)});
    if (!init.waitForFinished(-1) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0) {
        why = QStringLiteral("tessaly-host init --scale %1 failed").arg(requests);
        return std::nullopt;
    }
    QFile mark(QDir(home).filePath(CompleteMark));
    mark.open(QIODevice::WriteOnly);
    return ScaleLaboratory(folder, requests);
}

} // namespace tessaly::bench
