// Building a new embedded laboratory from a scripts folder.
#include "TestEnvironment.h"
#include "TinyLaboratory.h"
#include "automation/AutomationError.h"
#include "database/Connection.h"
#include "database/ConnectionString.h"
#include "database/LaboratoryBuilder.h"
#include "database/SqliteDatabase.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tessaly::automation::AutomationError;
using tessaly::db::Connection;
using tessaly::db::ConnectionString;
using tessaly::db::LaboratoryBuilder;
using tessaly::testing::TestEnvironment;
using tessaly::testing::TinyLaboratory;

// The one row a build with demo data adds to note; the row counts below start from it.
const QString DemoRow = QStringLiteral("INSERT INTO note(body) VALUES ('demo');");

class LaboratoryBuilderTest : public ::testing::Test
{
protected:
    QString scripts() const { return m_env.filePath(QStringLiteral("scripts")); }
    // Two levels deep, and the parent does not exist at first, so the builder has to make the
    // whole path.
    QString folder() const { return m_env.filePath(QStringLiteral("new/lab")); }
    // Tests replace the procedures or the demo script to provoke a failure or add rows; the schema
    // stays the same.
    void writeScripts(const QString &procedures = TinyLaboratory::procedures(), const QString &demo = DemoRow)
    {
        TinyLaboratory::writeScripts(scripts(), TinyLaboratory::schema(), procedures, demo);
    }
    // Empty both when the folder has no files and when it does not exist. QDir sorts by name by
    // default, which gives the lists compared below a fixed order.
    QStringList filesLeft() const { return QDir(folder()).entryList(QDir::Files); }
    // Expects the build to fail and hands back the error. If it succeeds, a failure is recorded
    // and an error with an empty description returned, so the caller can go on without a special
    // case.
    AutomationError createError(bool demo)
    {
        try {
            LaboratoryBuilder::create(folder(), demo, scripts());
        } catch (const AutomationError &e) {
            return e;
        }
        ADD_FAILURE() << "created";
        return AutomationError(0, {});
    }

    TestEnvironment m_env;
};

TEST_F(LaboratoryBuilderTest, BuildsBothFilesWithProceduresAndDemoData)
{
    writeScripts();
    LaboratoryBuilder::create(folder(), true, scripts());
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/LABORATORY.db")));
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/patient_data.db")));
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT body FROM note")).field(0).toText(), QStringLiteral("demo"));
    // The demo script adds nothing here, so the count is 0, but the query works just if the table
    // was made in the second file and that file is attached.
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT count(*) FROM patient_data.tbHospitalInfo")).field(0).toInteger(), 0);
    EXPECT_EQ(conn.callProcedure({}, QStringLiteral("Two_Results"), {}).field(0).toText(), QStringLiteral("last"));
}

TEST_F(LaboratoryBuilderTest, WithoutDemoDataTheTablesAreEmpty)
{
    writeScripts();
    LaboratoryBuilder::create(folder(), false, scripts());
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT count(*) FROM note")).field(0).toInteger(), 0);
}

TEST_F(LaboratoryBuilderTest, RefusesAFolderThatHoldsALaboratory)
{
    writeScripts();
    LaboratoryBuilder::create(folder(), true, scripts());
    {
        // The inner scope closes this connection before the second build is tried, so the refusal
        // cannot come from a file still in use.
        Connection conn;
        conn.open(LaboratoryBuilder::connectionString(folder()));
        conn.execute(QStringLiteral("INSERT INTO note(body) VALUES ('kept')"));
    }
    const AutomationError e = createError(true);
    EXPECT_TRUE(e.description().contains(QStringLiteral("LABORATORY.db"))) << e.description().toStdString();
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    // The demo row and the kept one make 2. A rebuilt laboratory would hold 1, and a demo script
    // run again on the old one 3.
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT count(*) FROM note")).field(0).toInteger(), 2);
}

TEST_F(LaboratoryBuilderTest, FailingScriptIsNamedAndLeavesNoFiles)
{
    // The first statement succeeds and the second fails, so the error strikes partway through the
    // script, when there is already work to clear away.
    writeScripts(TinyLaboratory::procedures(), QStringLiteral("INSERT INTO note(body) VALUES ('a');\nINSERT INTO nowhere VALUES (1);"));
    const AutomationError e = createError(true);
    EXPECT_TRUE(e.description().contains(QStringLiteral("demo.sql"))) << e.description().toStdString();
    // SQLite's own message has to be passed on, so that the reader learns which table is at fault
    // as well as which script.
    EXPECT_TRUE(e.description().contains(QStringLiteral("no such table: nowhere"))) << e.description().toStdString();
    EXPECT_EQ(filesLeft(), QStringList{});
    // Fixed, the same folder builds.
    writeScripts();
    LaboratoryBuilder::create(folder(), true, scripts());
    // The exact list also shows that no journal or write-ahead log is left beside the two
    // databases.
    EXPECT_EQ(filesLeft(), (QStringList{"LABORATORY.db", "patient_data.db"}));
}

TEST_F(LaboratoryBuilderTest, MissingScriptCreatesNothing)
{
    writeScripts();
    // Removed after the full set was written, so the demo script is the single thing missing.
    QFile::remove(scripts() + QStringLiteral("/sqlite/demo.sql"));
    const AutomationError e = createError(true);
    EXPECT_TRUE(e.description().contains(QStringLiteral("demo.sql"))) << e.description().toStdString();
    EXPECT_EQ(filesLeft(), QStringList{});
    // Without demo data the demo script is not needed.
    LaboratoryBuilder::create(folder(), false, scripts());
}

// The permission bits of a file or folder, as ls -l shows them.
mode_t modeOf(const QString &path)
{
    struct stat status{};
    // The mask drops the file type and keeps the permission bits. A path that cannot be read gives
    // 0, which matches none of the modes expected below, so a missing file fails the check.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The process's umask for one test.
class Umask
{
public:
    // umask() sets the new mask and returns the old one in a single step. The mask belongs to the
    // whole process, so files made by any thread are affected while this object lives.
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }
    // A copy would put the old mask back a second time, possibly over a newer one.
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_previous;
};

// Patient data is not for every user of the machine: under the common umask
// 022 the laboratory's folder is 0750 and every file of its databases 0640,
// the ones SQLite adds as it writes too (write-ahead log and shared memory
// as the component works, a rollback journal as a laboratory loaded without
// the log has).
TEST_F(LaboratoryBuilderTest, TheLaboratorysFolderAndFilesAreTheOwnersAndTheGroupsAfterEveryWrite)
{
    // Set before the scripts and folders are made, so that everything in the test is created under
    // the same mask.
    const Umask common(022);
    writeScripts();
    const struct
    {
        const char *name;
        std::function<void()> before; // what the folder is before the build
        // The builder narrows a folder that is new or empty to 0750. A folder that already holds
        // something keeps the mode mkpath gave it: 0777 without the bits of 022 is 0755.
        mode_t folderMode;
    } cases[] = {
        {"a new folder", [] {}, 0750},
        {"an empty folder made for it", [this] { ASSERT_TRUE(QDir().mkpath(folder())); }, 0750},
        {"a folder of other things, left as it was", [this] {
             ASSERT_TRUE(QDir().mkpath(folder()));
             QFile other(folder() + QStringLiteral("/notes.txt"));
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
         }, 0755},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the parent of the laboratory's folder, so each case starts with nothing left
        // from the one before.
        QDir(m_env.filePath(QStringLiteral("new"))).removeRecursively();
        c.before();
        LaboratoryBuilder::create(folder(), true, scripts());
        EXPECT_EQ(modeOf(folder()), c.folderMode);
        // The pattern also takes in the -wal, -shm and -journal files, whose names continue after
        // .db, and leaves out notes.txt. The minimum count keeps the check from passing on an
        // empty folder.
        const auto expectDatabaseFiles = [&](const char *when, int atLeast) {
            int seen = 0;
            for (const QString &name : QDir(folder()).entryList({QStringLiteral("*.db*")}, QDir::Files)) {
                ++seen;
                EXPECT_EQ(modeOf(folder() + u'/' + name), mode_t(0640)) << name.toStdString() << " " << when;
            }
            EXPECT_GE(seen, atLeast) << when;
        };
        expectDatabaseFiles("as built", 2);
        {
            Connection conn;
            conn.open(LaboratoryBuilder::connectionString(folder()));
            conn.execute(QStringLiteral("INSERT INTO note(body) VALUES ('saved')"));
            conn.execute(QStringLiteral("DELETE FROM patient_data.tbHospitalInfo"));
            // Looked for while the connection is open, because SQLite normally removes the log and
            // shared memory files when the last connection closes. With the two databases they
            // make the 4 files expected next.
            EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/LABORATORY.db-wal")));
            EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/LABORATORY.db-shm")));
            expectDatabaseFiles("while the component writes", 4);
        }
        expectDatabaseFiles("after the component's writes", 2);
        {
            tessaly::db::SqliteDatabase database(folder() + QStringLiteral("/LABORATORY.db"),
                                                 tessaly::db::SqliteDatabase::OpenMode::ExistingFile);
            // SQLite can leave write-ahead logging only when no other connection has the database
            // open, hence the closed scope above.
            database.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            // The transaction is left open on purpose: in this mode the rollback journal is
            // deleted at commit, so it can be examined only before that. Two databases and one
            // journal make 3.
            database.exec(QStringLiteral("BEGIN; INSERT INTO note(body) VALUES ('journalled')"));
            EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/LABORATORY.db-journal")));
            expectDatabaseFiles("while a rollback journal is written", 3);
            database.exec(QStringLiteral("COMMIT"));
        }
        expectDatabaseFiles("after every write", 2);
    }
}

// A stricter umask than the laboratory's own stays: the files are never
// opened wider than the administrator allows.
TEST_F(LaboratoryBuilderTest, AStricterUmaskKeepsTheLaboratoryStricter)
{
    const Umask ownerOnly(077);
    writeScripts();
    LaboratoryBuilder::create(folder(), true, scripts());
    // 0750 without the bits of 077 is 0700; in the same way the files' 0640 becomes 0600.
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    conn.execute(QStringLiteral("INSERT INTO note(body) VALUES ('saved')"));
    // The connection is still open here, so the log and shared memory files exist; a missing one
    // would give mode 0 and fail.
    for (const char *name : {"LABORATORY.db", "patient_data.db", "LABORATORY.db-wal", "LABORATORY.db-shm"})
        EXPECT_EQ(modeOf(folder() + u'/' + QLatin1String(name)), mode_t(0600)) << name;
}

TEST_F(LaboratoryBuilderTest, SetFaxFolderRewritesTheHospitalHeader)
{
    // The demo script supplies the hospital row whose path is to be replaced, since the usual one
    // leaves that table empty.
    writeScripts(TinyLaboratory::procedures(),
                 QStringLiteral("INSERT INTO patient_data.tbHospitalInfo(Title, FaxPath) VALUES ('H', '/old');"));
    LaboratoryBuilder::create(folder(), true, scripts());
    // The quotes, space and umlaut show that the path is stored exactly, whatever characters it
    // has.
    const QString fax = QString::fromUtf8("/tmp/fax 'Müller'");
    LaboratoryBuilder::setFaxFolder(folder(), fax);
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT FaxPath FROM patient_data.tbHospitalInfo")).field(0).toText(), fax);
    // A folder without a laboratory is an error, and the attempt must not leave a new folder
    // behind.
    EXPECT_THROW(LaboratoryBuilder::setFaxFolder(m_env.filePath(QStringLiteral("nowhere")), fax), AutomationError);
    EXPECT_FALSE(QDir(m_env.filePath(QStringLiteral("nowhere"))).exists());
}

TEST_F(LaboratoryBuilderTest, ConnectionStringNamesTheFolderSafely)
{
    EXPECT_EQ(LaboratoryBuilder::connectionString(QStringLiteral("/srv/lab")),
              QStringLiteral("Provider=SQLOLEDB.8;Integrated Security=SSPI;Persist Security Info=False;"
                             "Initial Catalog=LABORATORY;Data Source=sqlite:/srv/lab"));
    // Written without quoting, the semicolon would end the data source and the rest would be read
    // as a second Initial Catalog. Parsing the string again must give the whole folder name and
    // the original catalog.
    const QString odd = QStringLiteral("/srv/lab;Initial Catalog=OTHER \"x\"");
    const ConnectionString parsed = ConnectionString::parse(LaboratoryBuilder::connectionString(odd));
    EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), QStringLiteral("sqlite:") + odd);
    EXPECT_EQ(parsed.value(QStringLiteral("Initial Catalog")), QStringLiteral("LABORATORY"));
}

TEST_F(LaboratoryBuilderTest, ScriptsFolderComesFromTheEnvironmentFirst)
{
    // Kept so the variable can be put back at the end; it belongs to the process and other tests
    // may depend on it.
    const QByteArray old = qgetenv("TESSALY_DB_DIR");
    // The scripts are not written in this test, so the folder named here is returned without
    // having to exist.
    qputenv("TESSALY_DB_DIR", scripts().toUtf8());
    EXPECT_EQ(LaboratoryBuilder::scriptsFolder(), scripts());
    qunsetenv("TESSALY_DB_DIR");
    // In a build tree the source tree's db folder.
    EXPECT_EQ(QDir(LaboratoryBuilder::scriptsFolder()).canonicalPath(),
              QDir(TestEnvironment::sourceDir() + QStringLiteral("/db")).canonicalPath());
    // qgetenv() gives an empty value for an unset variable, so an empty one is left unset.
    if (!old.isEmpty())
        qputenv("TESSALY_DB_DIR", old);
}

} // namespace
