// The PostgreSQL server itself stopped and started under an open
// result-entry window: a server of this test's own (the shared test server
// serves every other test), halted and resumed on its port by
// scripts/pg-test-server.sh. A save while the server is down fails whole and
// says the server cannot be connected to; a save after it is back connects again
// and says so; a restart in the middle of a save leaves nothing of it, and
// the next save lands.
#include "DemoWindow.h"
#include "PgClient.h"

#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace lab = tessaly::testing;
using tessaly::widgets::MessageRequest;

const QString SaveFailed = QStringLiteral("Data was not saved! Error: [");
const QString Reconnected = QStringLiteral("The connection to the laboratory server had been lost (the server was "
                                           "restarted, or the session was ended on it) and has been made again.");

// Halts, resumes or restarts this test's own server; false when it did not.
bool server(const char *action)
{
    const QString state = qEnvironmentVariable("TESSALY_TEST_PG_STATE");
    if (state.isEmpty())
        return false;
    QProcess control;
    control.start(QStringLiteral("bash"), {qEnvironmentVariable("TESSALY_SOURCE_DIR") + QStringLiteral("/scripts/pg-test-server.sh"),
                                           QString::fromLatin1(action), state});
    return control.waitForFinished(120000) && control.exitStatus() == QProcess::NormalExit && control.exitCode() == 0;
}

class ServerRestart : public ::testing::Test
{
protected:
    ServerRestart()
        : m_answers([this](const MessageRequest &request) {
            m_messages << request;
            return request.defaultAnswer();
        })
    {
        lab::setDemoRequest(lab::ExamList);
    }

    // Rows of the request, read on a session of the test made now (the
    // fixture's own sessions end with the server).
    qint64 stored(const char *table) const
    {
        lab::PgClient reader(m_lab.databaseName());
        return reader
            .exec(QStringLiteral("select count(*) from laboratory.%1 where RequestNum = '24001'").arg(QLatin1String(table)))
            .rows.at(0)
            .at(0)
            .value_or(QString())
            .toLongLong();
    }

    void save(tessaly::resultentry::frmDownloaded &window)
    {
        QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("cmdSave")), Qt::LeftButton);
    }

    lab::DemoLaboratory m_lab{{.engine = lab::Engine::PostgreSQL}};
    QList<MessageRequest> m_messages;

private:
    tessaly::widgets::ScopedMessageAnswerer m_answers;
};

TEST_F(ServerRestart, ASaveWhileTheServerIsDownFailsWholeAndTheSaveAfterItsRestartConnectsAgain)
{
    auto window = lab::openDemoWindow();
    ASSERT_TRUE(server("halt"));
    save(*window);
    ASSERT_EQ(m_messages.size(), 1);
    const QString failure = m_messages.first().text;
    EXPECT_TRUE(failure.startsWith(SaveFailed + QStringLiteral("The laboratory server cannot be connected to")))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("SQLSTATE 08"))) << failure.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QApplication::overrideCursor());

    ASSERT_TRUE(server("resume"));
    EXPECT_EQ(stored("tbLabLogbook"), 0);
    save(*window);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages.at(1).text.startsWith(Reconnected)) << m_messages.at(1).text.toStdString();
    EXPECT_EQ(stored("tbLabLogbook"), 1);
    EXPECT_EQ(stored("tbLabResultCutOff"), 3);
    EXPECT_EQ(stored("tbLabInstrumentDLHemaResult"), 1);
}

TEST_F(ServerRestart, AServerRestartedBetweenSavesIsConnectedAgainByTheNextSave)
{
    auto window = lab::openDemoWindow();
    ASSERT_TRUE(server("restart"));
    save(*window);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().text.startsWith(Reconnected)) << m_messages.first().text.toStdString();
    EXPECT_EQ(stored("tbLabLogbook"), 1);
    EXPECT_EQ(stored("tbLabResultCutOff"), 3);
}

// The second row's write waits on the server when it restarts: the logbook
// entry and the first row were sent, inside the transaction.
TEST_F(ServerRestart, AServerRestartedInTheMiddleOfASaveLeavesNothingOfItAndTheNextSaveLands)
{
    m_lab.server().execScript(QStringLiteral(
        "create function laboratory.tessaly_wait() returns trigger language plpgsql as $$ "
        "begin if new.RowNumber = 2 then perform pg_sleep(30); end if; return new; end $$; "
        "create trigger tessaly_wait before insert on laboratory.tbLabResultCutOff "
        "for each row execute function laboratory.tessaly_wait();"));
    auto window = lab::openDemoWindow();

    bool restarted = false;
    std::thread restarter([&] {
        {
            lab::PgClient watcher(m_lab.databaseName());
            for (int i = 0; i < 200; ++i) {
                const auto waiting = watcher.exec(
                    QStringLiteral("select count(*) from pg_stat_activity where wait_event = 'PgSleep'"));
                if (waiting.rows.at(0).at(0).value_or(QString()) != QStringLiteral("0"))
                    break;
                QThread::msleep(50);
            }
        }
        restarted = server("restart");
    });
    save(*window);
    restarter.join();
    ASSERT_TRUE(restarted);
    ASSERT_EQ(m_messages.size(), 1);
    const QString failure = m_messages.first().text;
    EXPECT_TRUE(failure.startsWith(SaveFailed + QStringLiteral("The connection to the laboratory server was lost")))
        << failure.toStdString();
    EXPECT_EQ(stored("tbLabLogbook"), 0);
    EXPECT_EQ(stored("tbLabResultCutOff"), 0);
    EXPECT_EQ(stored("tbLabInstrumentDLHemaResult"), 0);

    lab::PgClient(m_lab.databaseName()).exec(QStringLiteral("drop trigger tessaly_wait on laboratory.tbLabResultCutOff"));
    save(*window);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages.at(1).text.startsWith(Reconnected)) << m_messages.at(1).text.toStdString();
    EXPECT_EQ(stored("tbLabLogbook"), 1);
    EXPECT_EQ(stored("tbLabResultCutOff"), 3);
}

} // namespace
