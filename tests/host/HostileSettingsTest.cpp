// The table of hostile values as settings: values, sections and keys come
// back from the settings store exactly as written, through the store and
// through tessaly-host settings set and get; an application name that would
// reach out of the settings folder is refused, naming why; no file is
// written anywhere but in the settings folder.
#include "HostileValues.h"
#include "TestEnvironment.h"

#include "settings/SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

#include <stdexcept>

using tessaly::settings::SettingsStore;
using tessaly::testing::HostileValue;
using tessaly::testing::TestEnvironment;

namespace {

struct HostRun
{
    int exitCode;
    QByteArray out;
    QString err;
};

HostRun host(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(TESSALY_HOST_PROGRAM));
    process.setArguments(arguments);
    process.start();
    process.write(input);
    process.closeWriteChannel();
    // A guard against a process that waits for something, not a measure of speed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

const QString Application = QStringLiteral("QUOREL Current User");
const QString Section = QStringLiteral("Connection");

class HostileSettings : public ::testing::TestWithParam<HostileValue>
{
protected:
    // Every file under the test's folder that is not in the settings folder.
    QStringList filesOutsideTheSettingsFolder() const
    {
        const QString settings = QDir(env.settingsFolder()).absolutePath() + QLatin1Char('/');
        QStringList outside;
        QDirIterator it(env.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.startsWith(settings) && file != env.registryFile())
                outside << file;
        }
        return outside;
    }

    TestEnvironment env;
};

TEST_P(HostileSettings, TheStoreGivesItBackAsWritten)
{
    const QString hostile = GetParam().value;
    SettingsStore::write(Application, Section, QStringLiteral("Server"), hostile);
    EXPECT_EQ(SettingsStore::read(Application, Section, QStringLiteral("Server")), hostile);
    SettingsStore::write(Application, hostile, hostile, QStringLiteral("as section and key"));
    EXPECT_EQ(SettingsStore::read(Application, hostile, hostile), QStringLiteral("as section and key"));
    // Neither reached the other settings.
    EXPECT_EQ(SettingsStore::read(Application, Section, QStringLiteral("Server")), hostile);
    EXPECT_EQ(SettingsStore::read(Application, Section, QStringLiteral("User")), QString());
    EXPECT_EQ(filesOutsideTheSettingsFolder(), QStringList());
}

TEST_P(HostileSettings, AnApplicationNameStaysInTheSettingsFolderOrIsRefused)
{
    const QString hostile = GetParam().value;
    const QString why = SettingsStore::refusal(hostile);
    try {
        SettingsStore::write(hostile, Section, QStringLiteral("Server"), QStringLiteral("db1"));
        EXPECT_TRUE(why.isEmpty());
        EXPECT_EQ(SettingsStore::read(hostile, Section, QStringLiteral("Server")), QStringLiteral("db1"));
        EXPECT_EQ(QFileInfo(SettingsStore::filePath(hostile)).absolutePath(), QDir(env.settingsFolder()).absolutePath());
    } catch (const std::invalid_argument &e) {
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(why)) << e.what();
        EXPECT_THROW(SettingsStore::read(hostile, Section, QStringLiteral("Server")), std::invalid_argument);
    }
    EXPECT_EQ(filesOutsideTheSettingsFolder(), QStringList());
}

TEST_P(HostileSettings, TheHostSetsAndGetsItVerbatimOrRefusesIt)
{
    const QString hostile = GetParam().value;
    // A command line holds no NUL; the value then comes from standard input.
    if (!hostile.contains(QChar(0))) {
        const HostRun set = host({"settings", "set", Application, Section, "Server", hostile});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        const HostRun get = host({"settings", "get", Application, Section, "Server"});
        EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(get.out), hostile + QLatin1Char('\n'));
    }

    // From standard input: one line, its line end dropped; a value of more
    // lines is refused, and the setting stays as it was.
    SettingsStore::write(Application, Section, QStringLiteral("User"), QStringLiteral("before"));
    const HostRun piped = host({"settings", "set", Application, Section, "User", "-"}, hostile.toUtf8() + "\n");
    const QString line = hostile;
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) {
        EXPECT_NE(piped.exitCode, 0);
        EXPECT_TRUE(piped.err.contains(QStringLiteral("more than one line"))) << piped.err.toStdString();
        EXPECT_EQ(SettingsStore::read(Application, Section, QStringLiteral("User")), QStringLiteral("before"));
    } else {
        EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
        EXPECT_EQ(SettingsStore::read(Application, Section, QStringLiteral("User")), line);
    }

    // As the application: the host says what was wrong with it.
    if (!hostile.contains(QChar(0)) && !SettingsStore::refusal(hostile).isEmpty()) {
        const HostRun refused = host({"settings", "set", hostile, Section, "Server", "db1"});
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(refused.err.contains(SettingsStore::refusal(hostile))) << refused.err.toStdString();
        const HostRun get = host({"settings", "get", hostile, Section, "Server"});
        EXPECT_NE(get.exitCode, 0);
        EXPECT_TRUE(get.out.isEmpty());
    }
    EXPECT_EQ(filesOutsideTheSettingsFolder(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSettings, ::testing::ValuesIn(tessaly::testing::hostileValues()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostileSettingsInput, BytesThatAreNoUtf8AreRefusedFromStandardInput)
{
    TestEnvironment env;
    SettingsStore::write(Application, Section, QStringLiteral("User"), QStringLiteral("before"));
    const HostRun run = host({"settings", "set", Application, Section, "User", "-"}, QByteArray("M\xfcller\n"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("not UTF-8"))) << run.err.toStdString();
    EXPECT_EQ(SettingsStore::read(Application, Section, QStringLiteral("User")), QStringLiteral("before"));
}

TEST(HostileSettingsInput, AWriteTheFileSystemRefusesIsAnError)
{
    TestEnvironment env;
    // A folder where the settings file should be: no file system takes the write.
    const QString application = QStringLiteral("Blocked");
    ASSERT_TRUE(QDir().mkpath(SettingsStore::filePath(application)));
    try {
        SettingsStore::write(application, Section, QStringLiteral("User"), QStringLiteral("after"));
        ADD_FAILURE() << "a write that could not happen was taken";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("cannot be written"))) << e.what();
    }
    const HostRun run = host({"settings", "set", application, Section, "User", "after"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot be written"))) << run.err.toStdString();
}

} // namespace
