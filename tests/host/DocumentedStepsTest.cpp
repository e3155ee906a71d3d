// The documents' shell commands, run as a reader runs them after `make
// demo`: the commands of docs/HOSTS.md's tested block in one shell, with the
// lines they print, and every `sh` block of README.md and docs/HOSTS.md on
// its own, each in a fresh shell from the top folder of a fresh clone. The
// marker line before a block says how it runs (tests/README.md).
#include "SanitizerRuntime.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "database/Connection.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using tessaly::testing::TestEnvironment;
using tessaly::testing::TestPostgresServer;
using tessaly::testing::withSanitizerRuntime;

namespace {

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

    // What `make demo` leaves: the demo laboratory, its settings, registry
    // and env file (scripts/demo.sh --prepare).
    void prepare() const
    {
        int prepared = -1;
        const QString preparation =
            bash({QStringLiteral("scripts/demo.sh"), QStringLiteral("--prepare"), QStringLiteral("build")}, prepared);
        ASSERT_EQ(prepared, 0) << preparation.toStdString();
    }

    void write(const QString &name, const QString &text) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(text.toUtf8());
    }

    // The reader's environment: none of the variables the tests set for
    // themselves, so that only what the document says counts.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"TESSALY_SETTINGS_DIR", "TESSALY_REGISTRY", "TESSALY_COMPONENT_DIR", "DISPLAY",
                                 "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        return withSanitizerRuntime(environment);
    }

    // Runs bash with the script in the clone's top folder; its output.
    QString bash(const QStringList &arguments, int &exitCode) const
    {
        return run(QStringLiteral("bash"), arguments, environment(), exitCode);
    }

    // Runs a program in the clone's top folder; its output.
    QString run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                int &exitCode, int guardMs = 240000) const
    {
        QProcess process;
        process.setWorkingDirectory(path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // A guard against a window that waits for a user, not a measure of speed.
        if (!process.waitForFinished(guardMs)) {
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
    ASSERT_NO_FATAL_FAILURE(clone.prepare());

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
    // The compiled host finds the component's libraries from any folder.
    clone.write(QStringLiteral("elsewhere.sh"), QStringLiteral(". build/demo/env.sh && cd home && ../minimal_host\n"));
    int elsewhere = -1;
    const QString fromHome = clone.bash({clone.path(QStringLiteral("elsewhere.sh"))}, elsewhere);
    EXPECT_EQ(elsewhere, 0) << fromHome.toStdString();
    EXPECT_TRUE(fromHome.contains(QStringLiteral("Result entry ready for MT01"))) << fromHome.toStdString();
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


// One fenced `sh` block of a document and how the tests run it: the marker
// line just before its fence, "<!-- tested: HOW -->" or "<!-- not tested:
// WHY -->", or none.
struct ShellBlock
{
    QString text;
    int line = 0;     // of the fence in the document
    QString how;      // "", "with a display" or "on the test server, with a display"
    QString untested; // why the tests leave it out; empty when they run it
};

QList<ShellBlock> shellBlocks(const QString &document)
{
    static const QRegularExpression tested(QStringLiteral("^<!-- tested: (.*) -->$"));
    static const QRegularExpression untested(QStringLiteral("^<!-- not tested: (.*) -->$"));
    const QStringList lines = document.split(u'\n');
    QList<ShellBlock> blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(QLatin1String("```")))
            continue;
        const bool shell = lines.at(i) == QLatin1String("```sh");
        ShellBlock block{{}, int(i) + 1, {}, {}};
        if (shell && i > 0) {
            if (const auto m = tested.match(lines.at(i - 1)); m.hasMatch())
                block.how = m.captured(1);
            else if (const auto n = untested.match(lines.at(i - 1)); n.hasMatch())
                block.untested = n.captured(1);
        }
        QStringList body;
        for (++i; i < lines.size() && !lines.at(i).startsWith(QLatin1String("```")); ++i)
            body << lines.at(i);
        block.text = body.join(u'\n') + u'\n';
        if (shell)
            blocks.append(block);
    }
    return blocks;
}

const QString WithDisplay = QStringLiteral("with a display");
// A guard against a window nobody closes, not a measure of speed.
constexpr int BlockGuardMs = 120000;
const QString OnTheTestServer = QStringLiteral("on the test server, with a display");

// The test server in the place of the machine's own PostgreSQL, as the
// README's blocks before the server block set that up: the operating
// system's logon may create databases, and there is no laboratory yet. Both
// are undone again.
class ServerForTheDocuments
{
public:
    explicit ServerForTheDocuments(const TestPostgresServer &server) : m_server(server)
    {
        tessaly::settings::SettingsStore::write(QStringLiteral("Tessaly"), QStringLiteral("Server"),
                                                QStringLiteral("Driver"), server.driver);
        m_admin.open(server.adminConnectionString(QStringLiteral("postgres")));
        m_admin.execute(QStringLiteral("drop database if exists laboratory with (force)"));
        m_admin.execute(QStringLiteral("alter role \"%1\" createdb").arg(server.osUser));
    }
    ~ServerForTheDocuments()
    {
        try {
            m_admin.execute(QStringLiteral("drop database if exists laboratory with (force)"));
            m_admin.execute(QStringLiteral("alter role \"%1\" nocreatedb").arg(m_server.osUser));
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the test server was not put back: " << e.what();
        }
    }
    ServerForTheDocuments(const ServerForTheDocuments &) = delete;
    ServerForTheDocuments &operator=(const ServerForTheDocuments &) = delete;

    // The variables a reader's PostgreSQL programs take the server from.
    void addTo(QProcessEnvironment &environment) const
    {
        environment.insert(QStringLiteral("PGHOST"), m_server.host);
        environment.insert(QStringLiteral("PGPORT"), m_server.port);
    }

private:
    TestEnvironment m_settings; // this test's own, for its admin connection's driver
    const TestPostgresServer &m_server;
    tessaly::db::Connection m_admin;
};

// Runs one block in a fresh shell of a fresh clone after the demo's set-up,
// as bash -e runs a file: the first command that fails ends it. A block
// with a display runs in a virtual one, where every window it opens is
// closed once it is up, as the reader closes it.
int runBlock(const ShellBlock &block, QString &output)
{
    DemoClone clone;
    clone.prepare();
    if (::testing::Test::HasFatalFailure())
        return -1;
    clone.write(QStringLiteral("block.sh"), block.text);
    QProcessEnvironment environment = clone.environment();
    std::optional<TestPostgresServer> server;
    std::unique_ptr<ServerForTheDocuments> prepared;
    if (block.how == OnTheTestServer) {
        QString missing;
        server = TestPostgresServer::fromEnvironment(missing);
        if (!server) {
            output = QStringLiteral("no test server: %1 not set").arg(missing);
            return -1;
        }
        prepared = std::make_unique<ServerForTheDocuments>(*server);
        prepared->addTo(environment);
    }
    int exitCode = -1;
    if (block.how.isEmpty()) {
        output = clone.run(QStringLiteral("bash"), {QStringLiteral("-e"), clone.path(QStringLiteral("block.sh"))},
                           environment, exitCode, BlockGuardMs);
        return exitCode;
    }
    // The virtual display's server and the window closer are no programs
    // of ours: a sanitizer run-time the tree preloads reaches the block only.
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.remove(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("TESSALY_BLOCK_PRELOAD"), preload);
    clone.write(QStringLiteral("with-display.sh"),
                QStringLiteral("# A loaded machine may start the display's server late: wait until it answers.\n"
                               "for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done\n"
                               "python3 \"%1\" & closer=$!\n"
                               "[ -z \"$TESSALY_BLOCK_PRELOAD\" ] || export LD_PRELOAD=\"$TESSALY_BLOCK_PRELOAD\"\n"
                               "bash -e block.sh && status=0 || status=$?\n"
                               "kill \"$closer\"\n"
                               "exit \"$status\"\n")
                    .arg(TestEnvironment::sourceDir() + QStringLiteral("/tests/host/close_windows.py")));
    // xvfb-run -a takes the first free display from the number given: one
    // of this process's own, so that test runs beside it seldom race for one.
    const QString firstDisplay = QString::number(100 + QCoreApplication::applicationPid() % 800);
    output = clone.run(QStringLiteral("xvfb-run"),
                       {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay, QStringLiteral("-e"),
                        clone.path(QStringLiteral("xvfb-errors.log")), QStringLiteral("-s"),
                        QStringLiteral("-screen 0 1280x1024x24"),
                        QStringLiteral("bash"), clone.path(QStringLiteral("with-display.sh"))},
                       environment, exitCode, BlockGuardMs);
    // When the block could not reach its display, the display server's own
    // words say why.
    if (exitCode != 0 && output.contains(QStringLiteral("could not connect to display")))
        output += QStringLiteral("\nThe virtual display's server said:\n") + readAll(clone.path(QStringLiteral("xvfb-errors.log")));
    return exitCode;
}

TEST(DocumentedShellBlocks, EveryShellBlockOfTheReadmeAndHostsMdRunsOnItsOwnAfterMakeDemo)
{
    int run = 0;
    QStringList untested;
    for (const char *name : {"README.md", "docs/HOSTS.md"}) {
        const QString document = readAll(TestEnvironment::sourceDir() + u'/' + QLatin1String(name));
        const QList<ShellBlock> blocks = shellBlocks(document);
        ASSERT_FALSE(blocks.isEmpty()) << name;
        for (const ShellBlock &block : blocks) {
            const QString place = QStringLiteral("%1 line %2").arg(QLatin1String(name)).arg(block.line);
            const std::string where = place.toStdString();
            if (!block.untested.isEmpty()) {
                untested << place + QStringLiteral(": ") + block.untested;
                continue;
            }
            ASSERT_TRUE(block.how.isEmpty() || block.how == WithDisplay || block.how == OnTheTestServer)
                << where << ": no such way to run a block: " << block.how.toStdString();
            QString output;
            const int exitCode = runBlock(block, output);
            ++run;
            EXPECT_EQ(exitCode, 0) << where << " (" << (block.how.isEmpty() ? "no display" : block.how.toStdString())
                                   << "):\n" << block.text.toStdString() << "printed:\n" << output.toStdString();
        }
    }
    // The blocks left out are few and each says why: the suite's own make
    // targets, the machine's own PostgreSQL, an hour of fuzzing.
    EXPECT_LE(untested.size(), 4) << untested.join(u'\n').toStdString();
    EXPECT_GE(run, 7);
}

TEST(DocumentedShellBlocks, TheBlockReaderTakesEveryShellBlockWithItsMarker)
{
    const QString document = QStringLiteral(
        "text\n```sh\nfirst\n```\n<!-- tested: with a display -->\n```sh\nsecond\nthird\n```\n"
        "```text\nsyntax [OPTION]\n```\n<!-- not tested: it runs for hours -->\n```sh\nlong\n```\n"
        "<!-- tested: with a display -->\n\n```sh\nfourth\n```\n```console\n$ shown\n```\n");
    const QList<ShellBlock> blocks = shellBlocks(document);
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks.at(0).text, QStringLiteral("first\n"));
    EXPECT_EQ(blocks.at(0).line, 2);
    EXPECT_TRUE(blocks.at(0).how.isEmpty());
    EXPECT_EQ(blocks.at(1).text, QStringLiteral("second\nthird\n"));
    EXPECT_EQ(blocks.at(1).how, WithDisplay);
    EXPECT_EQ(blocks.at(2).untested, QStringLiteral("it runs for hours"));
    EXPECT_TRUE(blocks.at(2).how.isEmpty());
    // A marker counts only on the line just before the fence.
    EXPECT_TRUE(blocks.at(3).how.isEmpty());
    EXPECT_EQ(blocks.at(3).text, QStringLiteral("fourth\n"));
}

} // namespace
