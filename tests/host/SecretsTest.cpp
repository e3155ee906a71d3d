// The database password goes where the host put it, the settings file, and
// nowhere else: the whole road is walked with a recognisable password, and
// every output is searched for it: what the programs print, the class
// registry, the laboratory's files, the exported PDF (as bytes and as text)
// and the screenshots' folder.
#include "PdfText.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QByteArray Password = "Zq7-Unmistakable;pw}'";

struct ProgramRun
{
    int exitCode;
    QByteArray output;
};

ProgramRun run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(180000);
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
}

} // namespace

TEST(Secrets, ThePasswordIsOnlyInTheSettingsFile)
{
    tessaly::testing::TestEnvironment env;
    const QString host = QStringLiteral(TESSALY_HOST_PROGRAM);
    const QString lab = env.filePath(QStringLiteral("lab"));
    QByteArray printed;
    auto step = [&](const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
        const ProgramRun r = run(program, arguments, input);
        printed += r.output;
        EXPECT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString() << ": " << r.output.toStdString();
    };
    step(host, {"init", lab, "--demo", "--fax-folder", env.filePath(QStringLiteral("fax"))});
    step(host, {"register"});
    step(host, {"settings", "set", "QUOREL Current User", "Connection", "Server", "sqlite:" + lab});
    step(host, {"settings", "set", "QUOREL Current User", "Connection", "User", "labuser"});
    step(host, {"settings", "set", "QUOREL Current User", "Connection", "Password", "-"}, Password + "\n");
    step(host, {"settings", "set", "QuorelInstrumentID", "Laboratory", "LabMachineInterface", "AX1"});
    step(host, {"settings", "get", "QUOREL Current User", "Connection", "Password"});
    step(host, {"connstr"});
    step(host, {"connstr", "regPassword"});
    step(host, {"report", "24002", "--pdf", env.filePath(QStringLiteral("report-24002.pdf"))});
    // The typical road on the real windows: lookup, take-over, save, viewer,
    // verification and the export into the fax folder.
    step(QStringLiteral(TESSALY_DEMO_PROGRAM), {"24001", env.filePath(QStringLiteral("shots"))});

    EXPECT_FALSE(printed.contains(Password)) << "printed";
    ASSERT_TRUE(QFile::exists(env.filePath(QStringLiteral("fax/24001.pdf")))) << printed.toStdString();

    const QString settingsFile = QDir(env.settingsFolder()).filePath(QStringLiteral("QUOREL Current User.ini"));
    int searched = 0;
    bool inSettings = false;
    QDirIterator files(env.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        if (path == settingsFile) {
            inSettings = bytes.contains(Password);
            continue;
        }
        ++searched;
        EXPECT_FALSE(bytes.contains(Password)) << path.toStdString();
        if (path.endsWith(QLatin1String(".pdf"))) {
            EXPECT_FALSE(tessaly::testing::pdfText(path).toUtf8().contains(Password)) << path.toStdString();
        }
    }
    EXPECT_TRUE(inSettings) << "the settings file holds the password the host gave";
    EXPECT_GE(searched, 6) << "the registry, the laboratory's files, two PDFs and the screenshots";
}
