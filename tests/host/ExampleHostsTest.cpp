// The two minimal hosts of docs/HOSTS.md: run against a real registration
// and a real laboratory (on either engine), and run exactly as the document
// tells a reader to run them after `make demo`, the commands read from the
// document itself.
#include "LaboratoryFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::testing::LaboratoryFixture;
using tessaly::testing::Sibling;
using tessaly::testing::TestEnvironment;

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

// In a sanitized tree our libraries need the AddressSanitizer run-time loaded
// before anything else; a host built without it (python3, the documented cc
// line) gets it preloaded. The interpreter's and compiler's own leaks are not
// ours to check: leak detection is off in such a process (the C host built
// here with the sanitizers keeps it).
QProcessEnvironment withSanitizerRuntime(QProcessEnvironment environment)
{
    const QString runtime = environment.value(QStringLiteral("TESSALY_TEST_SANITIZER_PRELOAD"));
    if (!runtime.isEmpty()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), runtime);
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    }
    return environment;
}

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

// One command of a tested block of a document, with the lines it prints.
struct DocumentedCommand
{
    QString command;
    QStringList output; // "..." in a line stands for any text
    int line = 0;       // of the command in the document
};

// The block after the marker line "<!-- tested: NAME -->": a fenced block
// of "$ command" lines (a trailing backslash continues one on the next
// line), each followed by the lines it prints.
QList<DocumentedCommand> testedBlock(const QString &document, const QString &name)
{
    const QStringList lines = document.split(u'\n');
    const qsizetype marker = lines.indexOf(QStringLiteral("<!-- tested: %1 -->").arg(name));
    if (marker < 0 || marker + 1 >= lines.size() || !lines.at(marker + 1).startsWith(QLatin1String("```")))
        return {};
    QList<DocumentedCommand> commands;
    bool continued = false;
    for (qsizetype i = marker + 2; i < lines.size() && !lines.at(i).startsWith(QLatin1String("```")); ++i) {
        const QString &line = lines.at(i);
        if (continued) {
            commands.last().command += u'\n' + line;
        } else if (line.startsWith(QLatin1String("$ "))) {
            commands.append({line.mid(2), {}, int(i) + 1});
        } else if (!commands.isEmpty()) {
            commands.last().output << line;
        }
        continued = (continued || line.startsWith(QLatin1String("$ "))) && line.endsWith(u'\\');
    }
    return commands;
}

bool matches(const QString &printed, const QString &documented)
{
    QStringList parts;
    for (const QString &part : documented.split(QStringLiteral("...")))
        parts << QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))))
        .match(printed)
        .hasMatch();
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A clone after `make demo`, as the reader has it: the documents, the
// header and the scripts of the source tree, the build's programs and
// libraries, the demo prepared the way `make demo` prepares it, and a home
// of its own with nothing in it.
class DemoClone
{
public:
    DemoClone()
    {
        const QDir source(TestEnvironment::sourceDir());
        for (const char *name : {"docs", "include", "scripts", "db", "templates"})
            link(source.filePath(QLatin1String(name)), QLatin1String(name));
        QDir(m_dir.path()).mkpath(QStringLiteral("build"));
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
        link(QStringLiteral(TESSALY_BIN_DIR), QStringLiteral("build/bin"));
        link(TestEnvironment::componentDir(), QStringLiteral("build/lib"));
    }

    QString path(const QString &name = {}) const { return name.isEmpty() ? m_dir.path() : m_dir.filePath(name); }

    // The reader's environment: none of the variables the tests set for
    // themselves, so that only what the document says counts.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"TESSALY_SETTINGS_DIR", "TESSALY_REGISTRY", "TESSALY_COMPONENT_DIR", "DISPLAY",
                                 "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        return withSanitizerRuntime(environment);
    }

    // Runs bash with the script in the clone's top folder; its output.
    QString bash(const QStringList &arguments, int &exitCode) const
    {
        QProcess process;
        process.setWorkingDirectory(path());
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("bash"), arguments);
        // A guard against a window that waits for a user, not a measure of speed.
        if (!process.waitForFinished(240000)) {
            process.kill();
            process.waitForFinished();
        }
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAll());
    }

private:
    void link(const QString &target, const QString &name) const
    {
        ASSERT_TRUE(QFile::link(target, m_dir.filePath(name))) << name.toStdString();
    }

    QTemporaryDir m_dir;
};

TEST(DocumentedExampleSteps, RunAsHostsMdWritesThemAfterMakeDemo)
{
    const QString document = readAll(TestEnvironment::sourceDir() + QStringLiteral("/docs/HOSTS.md"));
    const QList<DocumentedCommand> commands = testedBlock(document, QStringLiteral("example-steps"));
    ASSERT_GE(commands.size(), 4) << "docs/HOSTS.md has no block marked <!-- tested: example-steps -->";

    DemoClone clone;
    int prepared = -1;
    const QString preparation = clone.bash({QStringLiteral("scripts/demo.sh"), QStringLiteral("--prepare"),
                                            QStringLiteral("build")},
                                           prepared);
    ASSERT_EQ(prepared, 0) << preparation.toStdString();

    // One shell runs the commands in order, as the reader's does; each
    // one's output and exit code are kept apart.
    QString steps = QStringLiteral("cd \"$1\"\n");
    for (qsizetype i = 0; i < commands.size(); ++i)
        steps += QStringLiteral("{ %1\n} >\"$1/step%2.out\" 2>\"$1/step%2.err\"; echo $? >\"$1/step%2.rc\"\n")
                     .arg(commands.at(i).command)
                     .arg(i);
    QFile script(clone.path(QStringLiteral("steps.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(steps.toUtf8());
    script.close();
    int finished = -1;
    const QString shell = clone.bash({script.fileName(), clone.path()}, finished);
    ASSERT_EQ(finished, 0) << shell.toStdString();

    for (qsizetype i = 0; i < commands.size(); ++i) {
        const DocumentedCommand &step = commands.at(i);
        const QString name = clone.path(QStringLiteral("step%1").arg(i));
        const QString out = readAll(name + QStringLiteral(".out"));
        const QString err = readAll(name + QStringLiteral(".err"));
        const std::string context = QStringLiteral("docs/HOSTS.md line %1: %2\nprinted:\n%3\nerrors:\n%4")
                                        .arg(step.line)
                                        .arg(step.command, out, err)
                                        .toStdString();
        EXPECT_EQ(readAll(name + QStringLiteral(".rc")).trimmed(), QStringLiteral("0")) << context;
        QStringList printed = out.split(u'\n');
        if (!printed.isEmpty() && printed.last().isEmpty())
            printed.removeLast();
        ASSERT_EQ(printed.size(), step.output.size()) << context;
        for (qsizetype l = 0; l < printed.size(); ++l)
            EXPECT_TRUE(matches(printed.at(l), step.output.at(l)))
                << "\"" << printed.at(l).toStdString() << "\" is not \"" << step.output.at(l).toStdString() << "\"\n"
                << context;
    }
    // The laboratory the examples name is the demo's, in the clone.
    EXPECT_TRUE(readAll(clone.path(QStringLiteral("step2.out")))
                    .contains(QStringLiteral("sqlite:") + clone.path(QStringLiteral("build/demo/lab"))));
}

TEST(DocumentedExampleSteps, TheBlockReaderTakesCommandsContinuationsAndOutput)
{
    const QString document = QStringLiteral("text\n<!-- tested: demo -->\n```console\n$ first \\\n   --more\n"
                                            "one\ntwo ...\n$ second\n```\n$ outside\n");
    const QList<DocumentedCommand> commands = testedBlock(document, QStringLiteral("demo"));
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands.at(0).command, QStringLiteral("first \\\n   --more"));
    EXPECT_EQ(commands.at(0).output, QStringList({QStringLiteral("one"), QStringLiteral("two ...")}));
    EXPECT_EQ(commands.at(0).line, 4);
    EXPECT_EQ(commands.at(1).command, QStringLiteral("second"));
    EXPECT_TRUE(commands.at(1).output.isEmpty());
    EXPECT_TRUE(testedBlock(document, QStringLiteral("other")).isEmpty());
    EXPECT_TRUE(matches(QStringLiteral("two and more"), QStringLiteral("two ...")));
    EXPECT_FALSE(matches(QStringLiteral("one more"), QStringLiteral("one")));
    EXPECT_FALSE(matches(QStringLiteral("tw(o) x"), QStringLiteral("two ...")));
}

} // namespace
