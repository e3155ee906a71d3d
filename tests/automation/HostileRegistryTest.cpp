// The class registry file with hostile and malformed entries: creating the
// class is refused with a message naming the entry and what was wrong, and
// no library but the one registered by its full, plain path is ever loaded.
#include "HostileValues.h"
#include "TestEnvironment.h"

#include "automation/AutomationError.h"
#include "automation/ClassRegistry.h"
#include "automation/ObjectFactory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace tessaly::automation;
using tessaly::testing::HostileValue;
using tessaly::testing::TestEnvironment;

namespace {

const QString ComponentPath = QStringLiteral(TEST_COMPONENT_PATH);
const QString ProgId = QStringLiteral("Tessaly.TestDispatch");
const QString ClassId = QStringLiteral("{0B6F2C7E-3A51-4D9B-8E04-5C1A9F7D2B63}");

// Why creating the class fails; empty when it was created.
QString creationRefusal(const QString &progId = ProgId)
{
    try {
        CreateObject(progId);
    } catch (const AutomationError &e) {
        EXPECT_EQ(e.number(), 429) << e.description().toStdString();
        return e.description();
    }
    return {};
}

void writeRegistry(const QString &file, const QJsonObject &document)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(document).toJson());
}

QJsonObject entryNaming(const QJsonValue &library)
{
    return QJsonObject{{QStringLiteral("classId"), ClassId}, {QStringLiteral("library"), library}};
}

// Whether the process holds `path` loaded (dlopen of a loaded file only
// counts it once more; the extra count is dropped at once).
bool loaded(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

class HostileRegistry : public ::testing::Test
{
protected:
    HostileRegistry()
    {
        // A copy of the test component of the test's own: a file that no
        // registration names, so loading it would be loading the unexpected.
        m_copy = m_env.filePath(QStringLiteral("copy/libcopy.so"));
        QDir().mkpath(QFileInfo(m_copy).absolutePath());
        QFile::copy(ComponentPath, m_copy);
    }

    TestEnvironment m_env;
    QString m_copy;
};

struct LibraryCase
{
    const char *name;
    QString library;
    QString why;
};

TEST_F(HostileRegistry, LibrariesNamedAnyOtherWayThanByTheirOwnFullPathAreRefused)
{
    ASSERT_TRUE(QFile::exists(m_copy));
    const QString link = m_env.filePath(QStringLiteral("link.so"));
    ASSERT_TRUE(QFile::link(m_copy, link));
    const QList<LibraryCase> cases{
        {"RelativeToTheWorkingFolder", QDir::current().relativeFilePath(m_copy), QStringLiteral("is not a full path")},
        {"BareName", QStringLiteral("libz.so.1"), QStringLiteral("is not a full path")},
        {"ThroughParent", m_env.filePath(QStringLiteral("copy/../copy/libcopy.so")), QStringLiteral("is not a plain path")},
        {"DotSegment", m_env.filePath(QStringLiteral("copy/./libcopy.so")), QStringLiteral("is not a plain path")},
        {"Link", link, QStringLiteral("is a symbolic link")},
        {"Empty", QString(), QStringLiteral("names no library")},
    };
    for (const LibraryCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeRegistry(m_env.registryFile(), {{QStringLiteral("classes"), QJsonObject{{ProgId, entryNaming(c.library)}}}});
        const QString why = creationRefusal();
        EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
        EXPECT_TRUE(why.contains(ProgId)) << why.toStdString();
    }
    EXPECT_FALSE(loaded(m_copy));
    // By its own full path the same file is the registered library.
    writeRegistry(m_env.registryFile(), {{QStringLiteral("classes"), QJsonObject{{ProgId, entryNaming(m_copy)}}}});
    EXPECT_EQ(creationRefusal(), QString());
}

TEST_F(HostileRegistry, MalformedEntriesAreRefusedNamingWhatIsWrong)
{
    const QList<std::pair<QJsonObject, QString>> cases{
        {{{QStringLiteral("classes"), QJsonArray{}}}, QStringLiteral("is not an object of classes")},
        {{{QStringLiteral("classes"), QJsonObject{{ProgId, QStringLiteral("text")}}}}, QStringLiteral("is not an object")},
        {{{QStringLiteral("classes"), QJsonObject{{ProgId, entryNaming(42)}}}}, QStringLiteral("names no library")},
        {{{QStringLiteral("classes"),
           QJsonObject{{ProgId, QJsonObject{{QStringLiteral("library"), ComponentPath}}}}}},
         QStringLiteral("names no class identifier")},
    };
    for (const auto &[document, why] : cases) {
        SCOPED_TRACE(why.toStdString());
        writeRegistry(m_env.registryFile(), document);
        const QString description = creationRefusal();
        EXPECT_TRUE(description.contains(why)) << description.toStdString();
        EXPECT_TRUE(description.contains(QStringLiteral("Class registry"))) << description.toStdString();
    }
}

class HostileRegistryValues : public ::testing::TestWithParam<HostileValue>
{
protected:
    TestEnvironment m_env;
};

// Each hostile value as the library, and as the programmatic identifier of
// a class that names the real library: refused naming the entry, or (as an
// identifier only) the class is created from the registered library.
TEST_P(HostileRegistryValues, AsLibraryOrIdentifierItIsRefusedOrNamesExactlyTheRegisteredClass)
{
    const QString hostile = GetParam().value;
    writeRegistry(m_env.registryFile(), {{QStringLiteral("classes"), QJsonObject{{ProgId, entryNaming(hostile)}}}});
    const QString why = creationRefusal();
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(why.contains(QStringLiteral("is not a full path")) || why.contains(QStringLiteral("control character"))
                || why.contains(QStringLiteral("cannot be loaded")) || why.contains(QStringLiteral("does not exist")))
        << why.toStdString();

    writeRegistry(m_env.registryFile(), {{QStringLiteral("classes"), QJsonObject{{hostile, entryNaming(ComponentPath)}}}});
    EXPECT_EQ(creationRefusal(hostile), QString());
    EXPECT_TRUE(creationRefusal(ProgId).contains(QStringLiteral("not registered")));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileRegistryValues, ::testing::ValuesIn(tessaly::testing::hostileValues()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
