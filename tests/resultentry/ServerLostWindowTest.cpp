// The PostgreSQL server ends the component's session while the result-entry
// window is open on a demo request, between two saves or in the middle of
// one, and another workstation holds the request's rows: a save that lost
// its session fails whole with a message in words, the next save connects
// again and says so, a save behind a lock fails after the lock time-out
// naming the other workstation, and the window stays usable throughout.
#include "DemoWindow.h"
#include "LaboratoryFixture.h"
#include "ModalDriver.h"
#include "PgClient.h"
#include "SavedTables.h"

#include "component/SessionConnection.h"
#include "component/clsLISResultEntry.h"

#include "database/Connection.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

namespace lab = tessaly::testing;
using tessaly::widgets::MessageRequest;
using lab::Engine;
using lab::PgParam;

// What the user reads, as the messages say it.
const QString SaveFailed = QStringLiteral("Data was not saved! Error: [");
const QString LostInWords = QStringLiteral("The connection to the laboratory server was lost");
const QString Reconnected = QStringLiteral("The connection to the laboratory server had been lost (the server was "
                                           "restarted, or the session was ended on it) and has been made again.");
const QString HeldInWords = QStringLiteral("Another workstation holds this request");

class ServerLostWindow : public ::testing::Test
{
protected:
    ServerLostWindow()
        : m_answers([this](const MessageRequest &request) {
            m_messages << request;
            return request.defaultAnswer();
        })
    {
        lab::setDemoRequest(lab::ExamList);
    }

    // Ends the session's backend from a session of the test, waiting until
    // the server has let it go.
    void endTheComponentsSession()
    {
        const QString pid = m_lab.conn().execute(QStringLiteral("select pg_backend_pid()")).field(0).toText();
        ASSERT_FALSE(pid.isEmpty());
        const auto ended = m_lab.server().exec(QStringLiteral("select pg_terminate_backend($1::integer, 60000)"),
                                               {PgParam::text(pid)});
        ASSERT_EQ(ended.rows.at(0).at(0).value_or(QString()), QStringLiteral("t"));
    }

    // The server ends the session that writes the second cut-off row, once:
    // the logbook entry and the first row were sent already, inside the
    // transaction. A sequence counts outside the transaction the end undoes.
    void endTheSessionInTheNextSave()
    {
        m_lab.server().execScript(QStringLiteral(
            "create sequence laboratory.tessaly_end_once; "
            "create function laboratory.tessaly_end_session() returns trigger language plpgsql as $$ "
            "begin if new.RowNumber = 2 and nextval('laboratory.tessaly_end_once') = 1 then "
            "perform pg_terminate_backend(pg_backend_pid()); end if; return new; end $$; "
            "create trigger tessaly_end_session before insert on laboratory.tbLabResultCutOff "
            "for each row execute function laboratory.tessaly_end_session();"));
    }

    int rows(const char *table) const
    {
        return int(m_lab.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RequestNum = '24001'").arg(QLatin1String(table)))
                       .field(0)
                       .toInteger());
    }

    void expectNothingStored()
    {
        EXPECT_EQ(rows("tbLabLogbook"), 0);
        EXPECT_EQ(rows("tbLabResultCutOff"), 0);
        EXPECT_EQ(rows("tbLabInstrumentDLHemaResult"), 0);
    }

    void expectTheSaveStored()
    {
        EXPECT_EQ(rows("tbLabLogbook"), 1);
        EXPECT_EQ(rows("tbLabResultCutOff"), 3);
        EXPECT_EQ(rows("tbLabInstrumentDLHemaResult"), 1);
    }

    QToolButton *button(const char *name, tessaly::resultentry::frmDownloaded &window) const
    {
        return window.findChild<QToolButton *>(QString::fromLatin1(name));
    }

    lab::DemoLaboratory m_lab{{.engine = Engine::PostgreSQL}};
    QList<MessageRequest> m_messages;

private:
    tessaly::widgets::ScopedMessageAnswerer m_answers;
};

TEST_F(ServerLostWindow, ASessionEndedBetweenSavesIsConnectedAgainByTheNextSaveWhichSaysSoAndSaves)
{
    auto window = lab::openDemoWindow();
    ASSERT_EQ(window->findChild<QLineEdit *>(QStringLiteral("txtSampleNum"))->text(), QStringLiteral("101"));
    window->findChild<QLineEdit *>(QStringLiteral("txtAccNum"))->setText(QStringLiteral("ACC-LOST"));
    endTheComponentsSession();

    QTest::mouseClick(button("cmdSave", *window), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().text.startsWith(Reconnected)) << m_messages.first().text.toStdString();
    EXPECT_EQ(m_messages.first().style, 64);
    expectTheSaveStored();
    EXPECT_EQ(m_lab.query(QStringLiteral("SELECT AccessionNum FROM tbLabLogbook WHERE RequestNum = '24001'"))
                  .field(0)
                  .toText(),
              QStringLiteral("ACC-LOST"));
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(ServerLostWindow, ASessionEndedInTheMiddleOfASaveFailsItWholeInWordsAndTheNextSaveConnectsAgain)
{
    auto window = lab::openDemoWindow();
    endTheSessionInTheNextSave();
    const QStringList before = lab::savedTables(m_lab);

    QTest::mouseClick(button("cmdSave", *window), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    const QString failure = m_messages.first().text;
    EXPECT_TRUE(failure.startsWith(SaveFailed + LostInWords)) << failure.toStdString();
    // The server's own text and its SQLSTATE stay, on the next line.
    const QStringList lines = failure.split(u'\n');
    ASSERT_GE(lines.size(), 2) << failure.toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("terminating connection due to administrator command")))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("(SQLSTATE 08"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("The connection to the server \"%1\"").arg(m_lab.dataSource())))
        << failure.toStdString();
    EXPECT_EQ(m_messages.first().style, 16);
    expectNothingStored();
    EXPECT_EQ(lab::changedRows(before, lab::savedTables(m_lab)), "");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(button("cmdSave", *window)->isEnabled());
    EXPECT_TRUE(button("cmdPrint", *window)->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());

    QTest::mouseClick(button("cmdSave", *window), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages.at(1).text.startsWith(Reconnected)) << m_messages.at(1).text.toStdString();
    expectTheSaveStored();
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, {QStringLiteral("24001"), QStringLiteral("R-24-1001")}), lab::otherRequests(lab::savedTables(m_lab), {QStringLiteral("24001"), QStringLiteral("R-24-1001")})), "");
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// A call other than a save finds the link broken: it fails in words, nothing
// of it is taken, and the next call connects again on its own.
TEST_F(ServerLostWindow, ATakeOverThatFindsTheSessionEndedFailsAndTheNextOneWorks)
{
    auto window = lab::openDemoWindow();
    endTheComponentsSession();
    auto *grid = window->findChild<tessaly::widgets::FlexGrid *>(QStringLiteral("msfgRequest"));
    const QString valueBefore = grid->textMatrix(1, 3);
    auto *takeOver = window->findChild<QPushButton *>(QStringLiteral("cmdResetResult"));

    QTest::mouseClick(takeOver, Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.first().text.startsWith(LostInWords)) << m_messages.first().text.toStdString();
    EXPECT_EQ(grid->textMatrix(1, 3), valueBefore);
    EXPECT_FALSE(window->DLResultsUsed());

    QTest::mouseClick(takeOver, Qt::LeftButton);
    EXPECT_EQ(m_messages.size(), 1) << m_messages.last().text.toStdString();
    EXPECT_TRUE(window->DLResultsUsed());
    EXPECT_NE(grid->textMatrix(1, 3), valueBefore);
}

// Another workstation's session holds the logbook while this one saves: the
// save waits the default lock time-out (5 s) and no longer, fails whole
// naming the other workstation, and saves once the other lets go.
TEST_F(ServerLostWindow, ASaveBehindAnotherWorkstationsLockFailsWholeAfterTheLockTimeOut)
{
    auto window = lab::openDemoWindow();
    const QStringList before = lab::savedTables(m_lab);
    lab::PgClient otherWorkstation(m_lab.databaseName());
    otherWorkstation.exec(QStringLiteral("begin"));
    otherWorkstation.exec(QStringLiteral("lock table laboratory.tbLabLogbook in exclusive mode"));

    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(button("cmdSave", *window), Qt::LeftButton);
    const qint64 milliseconds = waited.elapsed();
    ASSERT_EQ(m_messages.size(), 1);
    const QString failure = m_messages.first().text;
    EXPECT_TRUE(failure.startsWith(SaveFailed + HeldInWords)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("SQLSTATE 55P03"))) << failure.toStdString();
    // Not without end: the lock is held still when the save gives up.
    EXPECT_GE(milliseconds, 4500);
    EXPECT_LT(milliseconds, 60000);
    otherWorkstation.exec(QStringLiteral("rollback"));
    expectNothingStored();
    EXPECT_EQ(lab::changedRows(before, lab::savedTables(m_lab)), "");

    QTest::mouseClick(button("cmdSave", *window), Qt::LeftButton);
    EXPECT_EQ(m_messages.size(), 1) << m_messages.last().text.toStdString();
    expectTheSaveStored();
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, {QStringLiteral("24001"), QStringLiteral("R-24-1001")}), lab::otherRequests(lab::savedTables(m_lab), {QStringLiteral("24001"), QStringLiteral("R-24-1001")})), "");
}

// The host keeps its object while the server restarts or the administrator
// ends the object's session: the next Show_ResultEntry connects again, says
// so and opens the window, where it used to fail until the host restarted.
TEST(ServerLostObject, TheNextShowResultEntryConnectsAgainAndSaysSo)
{
    lab::LaboratoryFixture laboratory({.engine = Engine::PostgreSQL, .sibling = lab::Sibling::Registered});
    tessaly::resultentry::installResultEntryWindow();
    QList<MessageRequest> messages;
    const tessaly::widgets::ScopedMessageAnswerer answers([&](const MessageRequest &request) {
        messages << request;
        return request.defaultAnswer();
    });
    tessaly::component::clsLISResultEntry entry;
    const auto showAndClose = [&] {
        tessaly::testing::ModalDriver closer;
        closer.whenShown(QStringLiteral("frmDownloaded"), tessaly::testing::ModalDriver::closeWindow());
        entry.Show_ResultEntry(QStringLiteral("24001"));
        return closer.acted();
    };
    EXPECT_TRUE(showAndClose());
    EXPECT_TRUE(messages.isEmpty());

    const QString pid =
        tessaly::component::sessionConnection().execute(QStringLiteral("select pg_backend_pid()")).field(0).toText();
    const auto ended = laboratory.server().exec(QStringLiteral("select pg_terminate_backend($1::integer, 60000)"),
                                                {PgParam::text(pid)});
    ASSERT_EQ(ended.rows.at(0).at(0).value_or(QString()), QStringLiteral("t"));

    EXPECT_TRUE(showAndClose());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().text.startsWith(Reconnected)) << messages.first().text.toStdString();
    EXPECT_EQ(messages.first().style, 64);
    EXPECT_NE(tessaly::component::sessionConnection().execute(QStringLiteral("select pg_backend_pid()")).field(0).toText(),
              pid);

    // Connected, the next showing says nothing.
    EXPECT_TRUE(showAndClose());
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
