// What the C interface guards that a plain C host cannot easily show: an
// object refuses calls from other threads, and long error texts are cut
// without breaking UTF-8.
#include "TestEnvironment.h"

#include "automation/ObjectFactory.h"
#include "tessaly/tessaly.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

const QString ComponentPath = QStringLiteral(TEST_COMPONENT_PATH);

class CInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessaly::automation::registerLibrary(ComponentPath);
        ASSERT_EQ(tessaly_create_object("Tessaly.TestDispatch", &m_object, &m_error), 0);
    }
    void TearDown() override { EXPECT_EQ(tessaly_release(m_object), 0); }

    tessaly::testing::TestEnvironment m_env;
    tessaly_object *m_object = nullptr;
    tessaly_error m_error{};
};

} // namespace

TEST_F(CInterfaceTest, ObjectRefusesCallsFromAnotherThread)
{
    int invokeResult = 0;
    int releaseResult = 0;
    tessaly_error error{};
    std::thread other([&] {
        invokeResult = tessaly_invoke(m_object, "Summary", nullptr, 0, nullptr, &error);
        releaseResult = tessaly_release(m_object);
    });
    other.join();
    EXPECT_EQ(invokeResult, TESSALY_E_WRONG_THREAD);
    EXPECT_EQ(error.number, TESSALY_E_WRONG_THREAD);
    EXPECT_EQ(releaseResult, TESSALY_E_WRONG_THREAD);
    // Still alive and usable on its own thread.
    EXPECT_EQ(tessaly_invoke(m_object, "Summary", nullptr, 0, nullptr, &m_error), 0);
}

TEST_F(CInterfaceTest, LongDescriptionIsCutAtACharacterBoundary)
{
    const QByteArray description = QString(600, QChar(0x00E9)).toUtf8(); // 1200 bytes
    tessaly_variant argument{};
    argument.type = TESSALY_VT_STRING;
    argument.value.string = const_cast<char *>(description.constData());
    EXPECT_EQ(tessaly_invoke(m_object, "FailWith", &argument, 1, nullptr, &m_error), 5);
    const std::size_t length = std::strlen(m_error.description);
    EXPECT_EQ(length, 1022u); // 511 whole characters of two bytes
    EXPECT_EQ(QString::fromUtf8(m_error.description), QString(511, QChar(0x00E9)));
}

TEST_F(CInterfaceTest, SuccessClearsThePreviousError)
{
    EXPECT_EQ(tessaly_invoke(m_object, "Fail", nullptr, 0, nullptr, &m_error), 5);
    EXPECT_EQ(tessaly_invoke(m_object, "Summary", nullptr, 0, nullptr, &m_error), 0);
    EXPECT_EQ(m_error.number, 0);
    EXPECT_STREQ(m_error.description, "");
}
