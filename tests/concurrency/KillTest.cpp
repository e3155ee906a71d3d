// A workstation killed (SIGKILL) at any moment of its work leaves the
// laboratory with all or nothing of the save (and, embedded, a sound database
// file), and the fax folder with no half PDF. Each road is timed once whole,
// then killed at moments spread over that time. On either laboratory
// (TESSALY_TEST_ENGINE); KILL_MOMENTS sets how many moments a road is killed
// at (24 on the embedded laboratory, 40 on the server by default).
#include "LaboratoryFixture.h"
#include "PdfText.h"

#include "database/Recordset.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using tessaly::testing::LaboratoryFixture;

namespace {

constexpr int Rows = 500;

// A server save takes several times the embedded one, so the server's road
// is killed at fewer moments unless asked for more.
int moments(const LaboratoryFixture &lab)
{
    if (qEnvironmentVariableIsSet("KILL_MOMENTS"))
        return std::max(1, qEnvironmentVariableIntValue("KILL_MOMENTS"));
    return lab.onServer() ? 40 : 24;
}

class Kills : public ::testing::Test
{
protected:
    Kills() : m_lab({.demoData = true}), m_moments(moments(m_lab)), m_sessions(otherSessions()) {}

    QStringList saveArguments(const QString &request, const QString &workstation, const QString &start) const
    {
        return {request, QString::number(Rows), workstation, start};
    }

    // A save runs from the start signal on: the driver has connected and
    // waits. How long the save itself took, in milliseconds.
    qint64 timeSave(const QString &request, const QString &workstation = QStringLiteral("T"))
    {
        const QString start = m_lab.filePath(QStringLiteral("go-timing-") + workstation);
        QProcess process;
        process.start(QStringLiteral(SAVE_DRIVER), saveArguments(request, workstation, start));
        EXPECT_TRUE(waitForReady(process));
        QElapsedTimer timer;
        timer.start();
        QFile(start).open(QIODevice::WriteOnly);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return std::max<qint64>(timer.elapsed(), 1);
    }

    static bool waitForReady(QProcess &process)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000))
                return false;
        return process.readLine().trimmed() == "ready";
    }

    // Starts a save, lets it go once it waits and kills it `afterMs` later;
    // true when it was still running then.
    bool killSaveAfter(const QString &request, const QString &workstation, qint64 afterMs)
    {
        const QString start = m_lab.filePath(QStringLiteral("go-%1-%2").arg(request, workstation));
        QProcess process;
        process.start(QStringLiteral(SAVE_DRIVER), saveArguments(request, workstation, start));
        EXPECT_TRUE(waitForReady(process));
        QFile(start).open(QIODevice::WriteOnly);
        QThread::usleep(static_cast<unsigned long>(afterMs * 1000));
        const bool running = process.state() == QProcess::Running;
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(30000);
        waitForKilledSessions();
        return running;
    }

    // Runs the program to its end; how long it took, in milliseconds.
    qint64 runWhole(const QString &program, const QStringList &arguments)
    {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return timer.elapsed();
    }

    // Starts the program and kills it after `afterMs`; true when it was
    // still running then.
    bool killAfter(const QString &program, const QStringList &arguments, qint64 afterMs)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        QThread::msleep(static_cast<unsigned long>(afterMs));
        const bool running = process.state() == QProcess::Running;
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(30000);
        waitForKilledSessions();
        return running;
    }

    // The moments spread over a little more than the whole save, so that the
    // last ones fall around its commit and after it.
    qint64 momentOf(qint64 whole, int m) const { return whole * 5 * m / (4 * m_moments); }

    // The server laboratory's sessions beside the test's own: the fixture's.
    int otherSessions() const
    {
        if (!m_lab.onServer())
            return 0;
        return count(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND backend_type = 'client backend' AND pid <> pg_backend_pid()"));
    }

    // The server ends a killed process's session, rolling back what it had
    // not committed, once it notices the process is gone: the laboratory is
    // read after that, as the kill left it. (A wait with a bound, so that a
    // session that never ends fails the test instead of hanging it.)
    void waitForKilledSessions() const
    {
        for (int waited = 0; otherSessions() > m_sessions; waited += 10) {
            if (waited > 60000) {
                ADD_FAILURE() << "a killed workstation's session stayed open on the server";
                return;
            }
            QThread::msleep(10);
        }
    }

    int count(const QString &sql, const QList<tessaly::db::Value> &values = {}) const
    {
        return int(m_lab.query(sql, values).field(0).toInteger());
    }

    void expectSoundDatabase() const
    {
        // The server keeps its own files sound; the embedded file is the test's.
        if (m_lab.onServer())
            return;
        for (const char *catalogue : {"main", "patient_data"}) {
            auto check = m_lab.query(QStringLiteral("PRAGMA %1.integrity_check").arg(QLatin1String(catalogue)));
            EXPECT_EQ(check.field(0).toText(), QStringLiteral("ok")) << catalogue;
        }
    }

    // Rows of the request's save and which workstations wrote them.
    QPair<int, int> savedRows(const QString &request) const
    {
        return {count(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = ?"), {request}),
                count(QStringLiteral("SELECT COUNT(DISTINCT PatientValue) FROM tbLabResultCutOff WHERE RequestNum = ?"),
                      {request})};
    }

    LaboratoryFixture m_lab;
    const int m_moments; // how many moments each road is killed at
    const int m_sessions; // the server's sessions of the fixture
};

TEST_F(Kills, ASaveKilledAtAnyMomentLeavesAllOrNothing)
{
    const qint64 save = timeSave(QStringLiteral("TIMING"));
    int killedRunning = 0;
    int landed = 0;
    for (int m = 0; m < m_moments; ++m) {
        const QString request = QStringLiteral("K%1").arg(m);
        killedRunning += killSaveAfter(request, QStringLiteral("A"), momentOf(save, m)) ? 1 : 0;
        const auto [rows, writers] = savedRows(request);
        landed += rows == Rows ? 1 : 0;
        const int logbook = count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = ?"), {request});
        EXPECT_TRUE((rows == 0 && logbook == 0) || (rows == Rows && logbook == 1 && writers == 1))
            << "moment " << m << ": " << rows << " rows, " << logbook << " logbook rows";
        expectSoundDatabase();
    }
    std::printf("save of %d rows on the %s laboratory: %lld ms; %d of %d kills landed while it ran; "
                "%d saves were whole, the others left nothing\n",
                Rows, m_lab.onServer() ? "server" : "embedded", save, killedRunning, m_moments, landed);
    EXPECT_GE(killedRunning, m_moments / 2) << "most kills land while the save runs";
}

TEST_F(Kills, AResaveKilledAtAnyMomentLeavesTheOldRowsOrTheNew)
{
    const QString request = QStringLiteral("RESAVE");
    timeSave(request, QStringLiteral("T0"));
    // A re-save replaces rows: it is timed as such.
    const qint64 save = timeSave(request);
    int replaced = 0;
    QString last = QStringLiteral("T");
    for (int m = 0; m < m_moments; ++m) {
        killSaveAfter(request, QString::number(m + 1), momentOf(save, m));
        const auto [rows, writers] = savedRows(request);
        EXPECT_EQ(rows, Rows) << "moment " << m;
        EXPECT_EQ(writers, 1) << "moment " << m << ": rows of two saves";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = ?"), {request}), 1);
        expectSoundDatabase();
        const QString now = m_lab.query(QStringLiteral("SELECT MIN(PatientValue) FROM tbLabResultCutOff WHERE RequestNum = ?"),
                                        {request})
                                .field(0)
                                .toText();
        replaced += now != last ? 1 : 0;
        last = now;
    }
    std::printf("re-save of %d rows on the %s laboratory: %lld ms; %d of %d killed re-saves replaced the rows whole, "
                "the others left the old ones\n",
                Rows, m_lab.onServer() ? "server" : "embedded", save, replaced, m_moments);
}

TEST_F(Kills, AnExportKilledAtAnyMomentLeavesNoHalfPdf)
{
    const QString fax = m_lab.faxFolder();
    QDir().mkpath(fax);
    const QString target = QDir(fax).filePath(QStringLiteral("24002.pdf"));
    const QStringList arguments{QStringLiteral("report"), QStringLiteral("24002"), QStringLiteral("--pdf"), target};
    const qint64 whole = runWhole(QStringLiteral(TESSALY_HOST_PROGRAM), arguments);
    ASSERT_TRUE(QFile::remove(target));
    for (int m = 0; m < m_moments; ++m) {
        killAfter(QStringLiteral(TESSALY_HOST_PROGRAM), arguments, momentOf(whole, m));
        // Whatever carries the name is a whole report.
        if (QFile::exists(target)) {
            EXPECT_TRUE(tessaly::testing::pdfText(target).contains(QStringLiteral("24002"))) << "moment " << m;
        }
        for (const QString &name : QDir(fax).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name == QLatin1String("24002.pdf") || name.startsWith(QLatin1String(".24002.pdf.")))
                << name.toStdString();
    }
    // The next export leaves exactly the report, no leftover of a killed one.
    runWhole(QStringLiteral(TESSALY_HOST_PROGRAM), arguments);
    EXPECT_EQ(QDir(fax).entryList(QDir::Files | QDir::Hidden), QStringList{"24002.pdf"});
    EXPECT_TRUE(tessaly::testing::pdfText(target).contains(QStringLiteral("24002")));
}

} // namespace
