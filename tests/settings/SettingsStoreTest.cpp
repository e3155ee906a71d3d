#include "TestEnvironment.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using tessaly::settings::SettingsStore;
using tessaly::testing::TestEnvironment;

TEST(SettingsStore, MissingFileSectionOrKeyReadsEmpty)
{
    TestEnvironment env;
    EXPECT_EQ(SettingsStore::read("QUOREL Current User", "Connection", "User"), QString());
    SettingsStore::write("QUOREL Current User", "Connection", "Server", "db1");
    EXPECT_EQ(SettingsStore::read("QUOREL Current User", "Connection", "User"), QString());
    EXPECT_EQ(SettingsStore::read("QUOREL Current User", "Other", "Server"), QString());
}

TEST(SettingsStore, ValuesComeBackExactlyAsStored)
{
    TestEnvironment env;
    const QStringList values{"  padded server  ", "x;Data Source=other", "'quoted\"", "Ünïcødé ñ"};
    for (const QString &value : values) {
        SettingsStore::write("QUOREL Current User", "Connection", "Password", value);
        EXPECT_EQ(SettingsStore::read("QUOREL Current User", "Connection", "Password"), value);
    }
}

TEST(SettingsStore, ApplicationsWithSameSectionAndKeyAreSeparate)
{
    TestEnvironment env;
    SettingsStore::write("QuorelInstrumentID", "Laboratory", "LabMachineInterface", "AXSYM%");
    SettingsStore::write("QuorelInstrumentname", "Laboratory", "LabMachineInterface", "Axsym");
    EXPECT_EQ(SettingsStore::read("QuorelInstrumentID", "Laboratory", "LabMachineInterface"), "AXSYM%");
    EXPECT_EQ(SettingsStore::read("QuorelInstrumentname", "Laboratory", "LabMachineInterface"), "Axsym");
}

TEST(SettingsStore, FilesHoldingPasswordsAreReadableByTheOwnerOnly)
{
    TestEnvironment env;
    SettingsStore::write("QUOREL Current User", "Connection", "Password", "secret");
    const QFileInfo info(SettingsStore::filePath("QUOREL Current User"));
    ASSERT_TRUE(info.exists());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
}
