// The save on the PostgreSQL laboratory through the component's ODBC engine:
// a save lands whole, and a server connection that dies in the middle of a
// save is an error, never a save: nothing of it stays, and the connection
// connects again on its next call. Locks and long calls end in time.
#include "LaboratoryFixture.h"
#include "PgTestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "automation/AutomationError.h"
#include "database/Connection.h"
#include "database/DatabaseException.h"
#include "resultentry/ResultSaver.h"
#include "settings/SettingsStore.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tessaly::automation::AutomationError;
using tessaly::db::Connection;
using tessaly::resultentry::RequestRow;
using tessaly::resultentry::ResultSaver;
using tessaly::resultentry::SaveRequest;
using tessaly::testing::PgTestDatabase;
using tessaly::testing::TestPostgresServer;

class ServerSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString missing;
        const auto server = TestPostgresServer::fromEnvironment(missing);
        ASSERT_TRUE(server) << "no test server: " << missing.toStdString() << " not set";
        m_server = *server;
        tessaly::settings::SettingsStore::write(QStringLiteral("Tessaly"), QStringLiteral("Server"),
                                                QStringLiteral("Driver"), m_server.driver);
        m_conn = connect();
    }

    static void writeServerSetting(const char *key, const char *value)
    {
        tessaly::settings::SettingsStore::write(QStringLiteral("Tessaly"), QStringLiteral("Server"),
                                                QString::fromLatin1(key), QString::fromLatin1(value));
    }

    std::unique_ptr<Connection> connect()
    {
        auto conn = std::make_unique<Connection>();
        conn->open(m_server.adminConnectionString(m_lab.name()));
        return conn;
    }

    // Rows of `table` for the request, as another session sees them.
    int64_t stored(const char *table, const QString &requestNum)
    {
        const auto rows = m_lab.client().exec(
            QStringLiteral("select count(*) from laboratory.%1 where RequestNum = $1").arg(QLatin1String(table)),
            {tessaly::testing::PgParam::text(requestNum)});
        return rows.rows.at(0).at(0).value_or(QString()).toLongLong();
    }

    static SaveRequest request(const QString &requestNum)
    {
        SaveRequest r;
        r.requestNum = requestNum;
        r.employeeCode = QStringLiteral("MT001");
        r.formType = QStringLiteral("5");
        r.valueType = QStringLiteral("5");
        r.remarks = QStringLiteral("Seán Ó Briain's sample");
        r.accessionNum = QStringLiteral("ACC-1");
        r.submitted = QDateTime(QDate(2024, 3, 5), QTime(9, 15));
        r.lraLogged = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
        r.sampleNum = QStringLiteral("101");
        r.resultDate = QDate::currentDate();
        r.instrumentId = QStringLiteral("AX1");
        for (const char *item : {"HBSAG", "AHCV", "HIVAG"}) {
            RequestRow row;
            row.itemId = QString::fromLatin1(item);
            row.examName = row.itemId + QStringLiteral(" exam");
            row.value = QStringLiteral("0.47");
            row.result = QStringLiteral("NONREACTIVE");
            row.requestNum = requestNum;
            row.cutOff = QStringLiteral("1.00");
            r.rows.append(row);
        }
        return r;
    }

    tessaly::testing::TestEnvironment m_env;
    PgTestDatabase m_lab;
    TestPostgresServer m_server;
    std::unique_ptr<Connection> m_conn;
};

TEST_F(ServerSave, ASaveLandsWhole)
{
    ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("24001")), 1);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 3);
    const auto saved = m_lab.client().exec(
        QStringLiteral("select to_char(DateSubmitted, 'YYYY-MM-DD HH24:MI:SS'), Remarks from laboratory.tbLabLogbook "
                       "where RequestNum = '24001'"));
    EXPECT_EQ(saved.rows.at(0).at(0).value_or(QString()), QStringLiteral("2024-03-05 09:15:00"));
}

// The server ends the session while the save's second row is being written:
// the logbook entry and the first row were sent already, inside the
// transaction. The save fails, nothing of it is stored, and the next
// connection saves.
TEST_F(ServerSave, AServerGoneInTheMiddleOfASaveIsAnErrorAndLeavesNothing)
{
    m_lab.client().exec(QStringLiteral(
        "create function laboratory.tessaly_end_session() returns trigger language plpgsql as $$ "
        "begin if new.RowNumber = 2 then perform pg_terminate_backend(pg_backend_pid()); end if; return new; end $$"));
    m_lab.client().exec(QStringLiteral("create trigger tessaly_end_session before insert on laboratory.tbLabResultCutOff "
                                       "for each row execute function laboratory.tessaly_end_session()"));

    bool saved = true;
    try {
        ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    } catch (const AutomationError &e) {
        saved = false;
        EXPECT_EQ(e.number(), -2147467259);
        EXPECT_TRUE(e.description().contains(QStringLiteral("lost"))) << e.description().toStdString();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("24001")), 0);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 0);
    EXPECT_FALSE(m_conn->inTransaction());
    // Connected again, the next save meets the same end and leaves nothing either.
    EXPECT_THROW(ResultSaver(*m_conn).save(request(QStringLiteral("29001"))), AutomationError);
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("29001")), 0);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("29001")), 0);

    // The same connection connects again on its next call and saves.
    m_lab.client().exec(QStringLiteral("drop trigger tessaly_end_session on laboratory.tbLabResultCutOff"));
    ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("24001")), 1);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 3);
}

// The administrator ends the session between two saves: nothing fails yet,
// the link is found broken when asked, made again, and the save lands.
TEST_F(ServerSave, ASessionEndedBetweenSavesIsFoundAndConnectedAgain)
{
    ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    EXPECT_FALSE(m_conn->reconnectIfLost());
    const QString before = m_conn->execute(QStringLiteral("select pg_backend_pid()")).field(0).toText();
    const auto ended = m_lab.client().exec(QStringLiteral("select pg_terminate_backend($1::integer, 60000)"),
                                           {tessaly::testing::PgParam::text(before)});
    ASSERT_EQ(ended.rows.at(0).at(0).value_or(QString()), QStringLiteral("t"));

    EXPECT_TRUE(m_conn->reconnectIfLost());
    EXPECT_NE(m_conn->execute(QStringLiteral("select pg_backend_pid()")).field(0).toText(), before);
    ResultSaver(*m_conn).save(request(QStringLiteral("29002")));
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("29002")), 1);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("29002")), 3);
    EXPECT_FALSE(m_conn->reconnectIfLost());
}

// The component's sessions wait at most the settings' time-outs: 5 s for a
// lock and 60 s for a call unless the settings say otherwise, and the new
// values hold on a session made again.
TEST_F(ServerSave, SessionsCarryTheLockAndStatementTimeOutsOfTheSettings)
{
    const auto setting = [&](const char *name) {
        return m_conn->execute(QStringLiteral("select current_setting('%1')").arg(QLatin1String(name))).field(0).toText();
    };
    EXPECT_EQ(setting("lock_timeout"), QStringLiteral("5s"));
    EXPECT_EQ(setting("statement_timeout"), QStringLiteral("1min"));

    writeServerSetting("LockTimeout", "2");
    writeServerSetting("StatementTimeout", "90");
    m_conn->close();
    m_conn = connect();
    EXPECT_EQ(setting("lock_timeout"), QStringLiteral("2s"));
    EXPECT_EQ(setting("statement_timeout"), QStringLiteral("90s"));

    // A value that is no number of seconds reads as the default, never as "no limit".
    writeServerSetting("LockTimeout", "five");
    writeServerSetting("StatementTimeout", "-1");
    m_conn->close();
    m_conn = connect();
    EXPECT_EQ(setting("lock_timeout"), QStringLiteral("5s"));
    EXPECT_EQ(setting("statement_timeout"), QStringLiteral("1min"));
}

// Another workstation's transaction holds the logbook: the save gives up
// after the lock time-out, whole, saying another workstation holds the
// request, and the same connection saves once the lock is gone.
TEST_F(ServerSave, ASaveBehindAnotherSessionsLockFailsWholeSayingAnotherWorkstationHoldsTheRequest)
{
    writeServerSetting("LockTimeout", "1");
    m_conn->close();
    m_conn = connect();
    tessaly::testing::PgClient otherWorkstation(m_lab.name());
    otherWorkstation.exec(QStringLiteral("begin"));
    otherWorkstation.exec(QStringLiteral("lock table laboratory.tbLabResultCutOff in exclusive mode"));

    QString description;
    try {
        ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    } catch (const tessaly::db::DatabaseException &e) {
        description = e.description();
        EXPECT_EQ(e.kind(), tessaly::db::DatabaseFailure::Kind::Busy);
    }
    EXPECT_TRUE(description.startsWith(QStringLiteral("Another workstation holds this request"))) << description.toStdString();
    EXPECT_TRUE(description.section(u'\n', 1).contains(QStringLiteral("lock timeout"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("SQLSTATE 55P03"))) << description.toStdString();
    otherWorkstation.exec(QStringLiteral("rollback"));
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("24001")), 0);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 0);

    ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 3);
}

// A call that runs past the statement time-out is stopped by the server: the
// save fails whole in words, and the session goes on.
TEST_F(ServerSave, ACallPastTheStatementTimeOutIsStoppedAndTheSaveFailsWhole)
{
    writeServerSetting("StatementTimeout", "1");
    m_conn->close();
    m_conn = connect();
    m_lab.client().execScript(QStringLiteral(
        "create function laboratory.tessaly_slow() returns trigger language plpgsql as $$ "
        "begin if new.RowNumber = 2 then perform pg_sleep(3); end if; return new; end $$; "
        "create trigger tessaly_slow before insert on laboratory.tbLabResultCutOff "
        "for each row execute function laboratory.tessaly_slow();"));

    QString description;
    try {
        ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    } catch (const AutomationError &e) {
        description = e.description();
    }
    EXPECT_TRUE(description.startsWith(QStringLiteral(
        "The laboratory server stopped the call because it ran longer than the time allowed")))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("SQLSTATE 57014"))) << description.toStdString();
    EXPECT_EQ(stored("tbLabLogbook", QStringLiteral("24001")), 0);
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 0);

    m_lab.client().exec(QStringLiteral("drop trigger tessaly_slow on laboratory.tbLabResultCutOff"));
    EXPECT_FALSE(m_conn->reconnectIfLost());
    ResultSaver(*m_conn).save(request(QStringLiteral("24001")));
    EXPECT_EQ(stored("tbLabResultCutOff", QStringLiteral("24001")), 3);
}

// The component's settings for psqlODBC come first and the administrator's
// Options last, where the driver lets a later setting win: the Options'
// Database takes the place of the catalogue (LABORATORY) and a setting of
// its own reaches the session, while the session keeps the plan and
// time-outs the component sets.
TEST(ServerSession, TheAdministratorsOptionsComeLastAndTheComponentsSettingsHold)
{
    tessaly::testing::LaboratoryFixture laboratory({.engine = tessaly::testing::Engine::PostgreSQL});
    tessaly::settings::SettingsStore::write(
        QStringLiteral("Tessaly"), QStringLiteral("Server"), QStringLiteral("Options"),
        QStringLiteral("Database=%1;ConnSettings=set application_name = 'ward 7'").arg(laboratory.databaseName()));
    const auto conn = laboratory.connect();
    const auto setting = [&](const char *sql) { return conn->execute(QString::fromLatin1(sql)).field(0).toText(); };
    EXPECT_EQ(setting("select current_database()"), laboratory.databaseName());
    EXPECT_EQ(setting("select current_setting('application_name')"), QStringLiteral("ward 7"));
    EXPECT_EQ(setting("select current_setting('plan_cache_mode')"), QStringLiteral("force_generic_plan"));
    EXPECT_EQ(setting("select current_setting('lock_timeout')"), QStringLiteral("5s"));
    EXPECT_EQ(setting("select current_setting('statement_timeout')"), QStringLiteral("1min"));
}

} // namespace
