// Building a new embedded laboratory from a scripts folder.
#include "TestEnvironment.h"
#include "TinyLaboratory.h"
#include "automation/AutomationError.h"
#include "database/Connection.h"
#include "database/ConnectionString.h"
#include "database/LaboratoryBuilder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using tessaly::automation::AutomationError;
using tessaly::db::Connection;
using tessaly::db::ConnectionString;
using tessaly::db::LaboratoryBuilder;
using tessaly::testing::TestEnvironment;
using tessaly::testing::TinyLaboratory;

// Each test writes a small set of scripts into its own environment, has the builder make a
// laboratory from them in a second folder, and reads the outcome back through a real connection.
// Scripts have to be written before a build, since the builder reads them from the folder it is
// given. The failure tests look at the error text and at the files left in the target folder.
const QString DemoRow = QStringLiteral("INSERT INTO note(body) VALUES ('demo');");

class LaboratoryBuilderTest : public ::testing::Test
{
protected:
    QString scripts() const { return m_env.filePath(QStringLiteral("scripts")); }
    QString folder() const { return m_env.filePath(QStringLiteral("new/lab")); }
    // The defaults let a test swap just the procedures or the demo script; the schema stays the
    // same throughout.
    void writeScripts(const QString &procedures = TinyLaboratory::procedures(), const QString &demo = DemoRow)
    {
        TinyLaboratory::writeScripts(scripts(), TinyLaboratory::schema(), procedures, demo);
    }
    // Sorted by name, and also empty when the folder does not exist, so an empty list does not
    // tell a missing folder from an empty one.
    QStringList filesLeft() const { return QDir(folder()).entryList(QDir::Files); }
    // Turns the expected exception into a value whose text the caller can check. Any other
    // exception type passes through and fails the test.
    AutomationError createError(bool demo)
    {
        try {
            LaboratoryBuilder::create(folder(), demo, scripts());
        } catch (const AutomationError &e) {
            return e;
        }
        // FAIL() would return without a value, which does not compile here, so the failure is
        // recorded and a placeholder error is returned.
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
    // The demo script fills only note, so zero rows here shows that the table exists and is
    // reachable through the same connection.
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
        // The block ends this connection's life before the second build is tried.
        Connection conn;
        conn.open(LaboratoryBuilder::connectionString(folder()));
        conn.execute(QStringLiteral("INSERT INTO note(body) VALUES ('kept')"));
    }
    const AutomationError e = createError(true);
    EXPECT_TRUE(e.description().contains(QStringLiteral("LABORATORY.db"))) << e.description().toStdString();
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    // The demo row plus 'kept'. A rebuild would leave 1, and a second run of the demo script would
    // give 3.
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT count(*) FROM note")).field(0).toInteger(), 2);
}

TEST_F(LaboratoryBuilderTest, FailingScriptIsNamedAndLeavesNoFiles)
{
    // The first insert is valid and the second fails, so the error comes partway through the
    // script.
    writeScripts(TinyLaboratory::procedures(), QStringLiteral("INSERT INTO note(body) VALUES ('a');\nINSERT INTO nowhere VALUES (1);"));
    const AutomationError e = createError(true);
    EXPECT_TRUE(e.description().contains(QStringLiteral("demo.sql"))) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("no such table: nowhere"))) << e.description().toStdString();
    // A leftover LABORATORY.db would make the retry below be refused.
    EXPECT_EQ(filesLeft(), QStringList{});
    // Fixed, the same folder builds.
    writeScripts();
    LaboratoryBuilder::create(folder(), true, scripts());
    EXPECT_EQ(filesLeft(), (QStringList{"LABORATORY.db", "patient_data.db"}));
}

TEST_F(LaboratoryBuilderTest, MissingScriptCreatesNothing)
{
    writeScripts();
    QFile::remove(scripts() + QStringLiteral("/sqlite/demo.sql"));
    const AutomationError e = createError(true);
    EXPECT_TRUE(e.description().contains(QStringLiteral("demo.sql"))) << e.description().toStdString();
    EXPECT_EQ(filesLeft(), QStringList{});
    // Without demo data the demo script is not needed.
    LaboratoryBuilder::create(folder(), false, scripts());
}

TEST_F(LaboratoryBuilderTest, SetFaxFolderRewritesTheHospitalHeader)
{
    writeScripts(TinyLaboratory::procedures(),
                 QStringLiteral("INSERT INTO patient_data.tbHospitalInfo(Title, FaxPath) VALUES ('H', '/old');"));
    // The demo flag must be true: the header row to be rewritten comes from the demo script.
    LaboratoryBuilder::create(folder(), true, scripts());
    // The quotes would end an SQL literal if the path were pasted into the statement, and the ü
    // checks the encoding.
    const QString fax = QString::fromUtf8("/tmp/fax 'Müller'");
    LaboratoryBuilder::setFaxFolder(folder(), fax);
    Connection conn;
    conn.open(LaboratoryBuilder::connectionString(folder()));
    EXPECT_EQ(conn.execute(QStringLiteral("SELECT FaxPath FROM patient_data.tbHospitalInfo")).field(0).toText(), fax);
    EXPECT_THROW(LaboratoryBuilder::setFaxFolder(m_env.filePath(QStringLiteral("nowhere")), fax), AutomationError);
    // SQLite can create a missing database on opening, so the refusal must also leave no folder
    // behind.
    EXPECT_FALSE(QDir(m_env.filePath(QStringLiteral("nowhere"))).exists());
}

TEST_F(LaboratoryBuilderTest, ConnectionStringNamesTheFolderSafely)
{
    EXPECT_EQ(LaboratoryBuilder::connectionString(QStringLiteral("/srv/lab")),
              QStringLiteral("Provider=SQLOLEDB.8;Integrated Security=SSPI;Persist Security Info=False;"
                             "Initial Catalog=LABORATORY;Data Source=sqlite:/srv/lab"));
    // Unquoted, the value would end at /srv/lab and the rest would be read as a second Initial
    // Catalog.
    const QString odd = QStringLiteral("/srv/lab;Initial Catalog=OTHER \"x\"");
    const ConnectionString parsed = ConnectionString::parse(LaboratoryBuilder::connectionString(odd));
    EXPECT_EQ(parsed.value(QStringLiteral("Data Source")), QStringLiteral("sqlite:") + odd);
    EXPECT_EQ(parsed.value(QStringLiteral("Initial Catalog")), QStringLiteral("LABORATORY"));
}

TEST_F(LaboratoryBuilderTest, ScriptsFolderComesFromTheEnvironmentFirst)
{
    // The environment belongs to the whole process, so the old value is kept and put back. The
    // checks in between are EXPECTs, which carry on after a failure and so reach the restore.
    const QByteArray old = qgetenv("TESSALY_DB_DIR");
    qputenv("TESSALY_DB_DIR", scripts().toUtf8());
    EXPECT_EQ(LaboratoryBuilder::scriptsFolder(), scripts());
    qunsetenv("TESSALY_DB_DIR");
    // In a build tree the source tree's db folder.
    EXPECT_EQ(QDir(LaboratoryBuilder::scriptsFolder()).canonicalPath(),
              QDir(TestEnvironment::sourceDir() + QStringLiteral("/db")).canonicalPath());
    if (!old.isEmpty())
        qputenv("TESSALY_DB_DIR", old);
}

} // namespace
