// The PostgreSQL server itself stopped and started under an open
// result-entry window: a server of this test's own (the shared test server
// serves every other test), halted and resumed on its port by
// scripts/pg-test-server.sh. A save while the server is down fails whole and
// says the server cannot be connected to; a save after it is back connects again
// and says so; a restart in the middle of a save leaves nothing of it, and
// the next save lands.
#include "DemoWindow.h"
#include "LaboratoryFixture.h"
#include "ModalDriver.h"
#include "PgClient.h"
#include "SavedTables.h"

#include "component/clsLISResultEntry.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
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

    // Every row the saves write, on a session of the test made now.
    QStringList tables() const
    {
        lab::PgClient reader(m_lab.databaseName());
        return lab::savedTables(reader);
    }

    lab::DemoLaboratory m_lab{{.engine = lab::Engine::PostgreSQL}};
    QList<MessageRequest> m_messages;

private:
    tessaly::widgets::ScopedMessageAnswerer m_answers;
};

TEST_F(ServerRestart, ASaveWhileTheServerIsDownFailsWholeAndTheSaveAfterItsRestartConnectsAgain)
{
    auto window = lab::openDemoWindow();
    const QStringList before = tables();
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
    EXPECT_EQ(lab::changedRows(before, tables()), "");
    save(*window);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages.at(1).text.startsWith(Reconnected)) << m_messages.at(1).text.toStdString();
    EXPECT_EQ(stored("tbLabLogbook"), 1);
    EXPECT_EQ(stored("tbLabResultCutOff"), 3);
    EXPECT_EQ(stored("tbLabInstrumentDLHemaResult"), 1);
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, {QStringLiteral("24001"), QStringLiteral("R-24-1001")}), lab::otherRequests(tables(), {QStringLiteral("24001"), QStringLiteral("R-24-1001")})), "");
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

// Two saves of one workstation with the server restarted between them, as a
// host that keeps its object goes on: the first stays as it landed, the
// next Show_ResultEntry connects again and says so, and the save in its
// window lands whole beside the first, touching no other request.
TEST(ServerRestartBetweenSaves, TheFirstSaveStaysAndTheNextShowingsSaveLandsWhole)
{
    lab::LaboratoryFixture laboratory({.engine = lab::Engine::PostgreSQL, .sibling = lab::Sibling::Registered});
    tessaly::resultentry::installResultEntryWindow();
    QList<MessageRequest> messages;
    const tessaly::widgets::ScopedMessageAnswerer answers([&](const MessageRequest &request) {
        messages << request;
        return request.defaultAnswer();
    });
    const auto tables = [&] {
        lab::PgClient reader(laboratory.databaseName());
        return lab::savedTables(reader);
    };
    tessaly::component::clsLISResultEntry entry;
    entry.setEmployeeCode(QStringLiteral("MT001"));
    // Types `value` as the second row's value, where one is given, and saves.
    const auto showAndSave = [&](const QString &requestNum, const QString &value) {
        lab::ModalDriver driver;
        driver.whenShown(QStringLiteral("frmDownloaded"), [&](QWidget *window) {
            if (!value.isEmpty()) {
                lab::clickCell(window->findChild<tessaly::widgets::FlexGrid *>(QStringLiteral("msfgRequest")), 2, 3);
                auto *editor = window->findChild<QLineEdit *>(QStringLiteral("txtResult"));
                QTest::keyClick(editor, Qt::Key_End);
                for (qsizetype n = editor->text().size(); n > 0; --n)
                    QTest::keyClick(editor, Qt::Key_Backspace);
                QTest::keyClicks(editor, value);
            }
            QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("cmdSave")), Qt::LeftButton);
            window->close();
        });
        entry.Show_ResultEntry(requestNum);
        return driver.acted();
    };
    const QStringList first{QStringLiteral("24001"), QStringLiteral("R-24-1001")};
    const QStringList second{QStringLiteral("24002"), QStringLiteral("R-24-1002")};
    const auto secondRowValue = [&](const char *requestNum) {
        lab::PgClient reader(laboratory.databaseName());
        return reader
            .exec(QStringLiteral("select PatientValue from laboratory.tbLabResultCutOff where RequestNum = $1 "
                                 "and RowNumber = 2"),
                  {lab::PgParam::text(QString::fromLatin1(requestNum))})
            .rows.value(0)
            .value(0)
            .value_or(QString());
    };

    const QStringList before = tables();
    // The exam list of 24001 as the worklist's sample 101 gives it.
    ASSERT_TRUE(showAndSave(QStringLiteral("24001"), QString()));
    for (const MessageRequest &m : messages)
        ADD_FAILURE() << "the first save: " << m.text.toStdString();
    const QStringList firstSaved = tables();
    EXPECT_EQ(lab::PgClient(laboratory.databaseName())
                  .exec(QStringLiteral("select count(*) from laboratory.tbLabResultCutOff where RequestNum = '24001'"))
                  .rows.at(0)
                  .at(0)
                  .value_or(QString()),
              QStringLiteral("3"));
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, first), lab::otherRequests(firstSaved, first)), "");

    ASSERT_TRUE(server("restart"));
    EXPECT_EQ(lab::changedRows(firstSaved, tables()), "") << "the restart keeps what was committed";
    messages.clear();
    // 24002's recorded Anti-HCV value (0.08) corrected.
    ASSERT_TRUE(showAndSave(QStringLiteral("24002"), QStringLiteral("1.20")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().text.startsWith(Reconnected)) << messages.first().text.toStdString();
    EXPECT_EQ(secondRowValue("24002"), QStringLiteral("1.20"));
    EXPECT_EQ(lab::changedRows(lab::otherRequests(firstSaved, second), lab::otherRequests(tables(), second)), "");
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
    const QStringList before = tables();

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
    EXPECT_EQ(lab::changedRows(before, tables()), "");

    lab::PgClient(m_lab.databaseName()).exec(QStringLiteral("drop trigger tessaly_wait on laboratory.tbLabResultCutOff"));
    save(*window);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages.at(1).text.startsWith(Reconnected)) << m_messages.at(1).text.toStdString();
    EXPECT_EQ(stored("tbLabLogbook"), 1);
    EXPECT_EQ(stored("tbLabResultCutOff"), 3);
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, {QStringLiteral("24001"), QStringLiteral("R-24-1001")}), lab::otherRequests(tables(), {QStringLiteral("24001"), QStringLiteral("R-24-1001")})), "");
}

} // namespace
