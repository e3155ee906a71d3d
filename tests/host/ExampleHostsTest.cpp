// The two minimal hosts of docs/HOSTS.md, run against a real registration
// and a real laboratory (on either engine). DocumentedStepsTest runs them as
// the document tells a reader to.
#include "LaboratoryFixture.h"
#include "SanitizerRuntime.h"

#include <QProcess>

#include <gtest/gtest.h>

using tessaly::testing::LaboratoryFixture;
using tessaly::testing::Sibling;
using tessaly::testing::withSanitizerRuntime;

namespace {

struct ExampleCase
{
    const char *name;
    const char *program;
    const char *script; // empty for a compiled host
};

class ExampleHosts : public ::testing::TestWithParam<ExampleCase>
{
};

// A process of one example host: the compiled one as it is, the script
// through its interpreter.
void startExample(QProcess &process, const ExampleCase &example)
{
    QStringList arguments;
    if (*example.script) {
        arguments << QString::fromUtf8(example.script);
        process.setProcessEnvironment(withSanitizerRuntime(QProcessEnvironment::systemEnvironment()));
    }
    process.start(QString::fromUtf8(example.program), arguments);
}

TEST_P(ExampleHosts, ReachTheComponentThroughTheRegistry)
{
    LaboratoryFixture lab({.sibling = Sibling::Registered});
    LaboratoryFixture::registerComponentLibrary(QStringLiteral("libtessaly.so"));

    QProcess process;
    startExample(process, GetParam());
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Laboratory server: " + lab.dataSource())) << out.toStdString();
    EXPECT_TRUE(out.contains("Result entry ready for MT01")) << out.toStdString();
}

TEST_P(ExampleHosts, ReportTheComponentsErrorWhenNothingIsRegistered)
{
    tessaly::testing::TestEnvironment env;
    QProcess process;
    startExample(process, GetParam());
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("Error 429"));
}

const ExampleCase examples[] = {
    {"C", TESSALY_C_EXAMPLE, ""},
    {"Python", "python3", TESSALY_PYTHON_EXAMPLE},
};

INSTANTIATE_TEST_SUITE_P(HostExamples, ExampleHosts, ::testing::ValuesIn(examples),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
