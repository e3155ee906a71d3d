// The table of hostile values as the connection's Data Source and Initial
// Catalog: the embedded laboratory opens only from the full path of its own
// folder and its own files, and anything else is refused with a message
// naming what was wrong, creating nothing; a server logon carries each value
// as one value or refuses it without showing the password.
#include "HostileValues.h"
#include "TinyLaboratory.h"

#include "automation/AutomationError.h"
#include "database/Connection.h"
#include "database/ConnectionString.h"
#include "database/OdbcConnectionString.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tessaly::automation::AutomationError;
using tessaly::db::Connection;
using tessaly::db::ConnectionString;
using tessaly::db::OdbcConnectionString;
using tessaly::db::OdbcDriverFamily;
using tessaly::db::OdbcLogon;
using tessaly::testing::HostileValue;
using tessaly::testing::TinyLaboratory;

const QString Password = QStringLiteral("s3cret-Pw");

QString connectionString(const QString &dataSource, const QString &catalogue = QStringLiteral("LABORATORY"))
{
    return QStringLiteral("Provider=SQLOLEDB.8;User ID=labuser;Password =%1;Initial Catalog=%2;Data Source=%3")
        .arg(Password, ConnectionString::quoteValue(catalogue), ConnectionString::quoteValue(dataSource));
}

// The description of the error opening throws; empty when it opened.
QString refusalOf(const QString &text)
{
    Connection conn;
    try {
        conn.open(text);
    } catch (const AutomationError &e) {
        return e.description();
    }
    return {};
}

// Every file and folder under `root`, and the database files and folders
// of the laboratory's names in the working folder (where relative names lead).
QStringList everything(const QString &root)
{
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    all << QDir::current().entryList({QStringLiteral("*.db"), QStringLiteral("lab")}, QDir::AllEntries | QDir::System);
    all.sort();
    return all;
}

class HostileConnection : public ::testing::TestWithParam<HostileValue>
{
protected:
    TinyLaboratory lab;
};

TEST_P(HostileConnection, AsTheLaboratoryFolderItIsRefusedNamingWhy)
{
    const QString hostile = GetParam().value;
    const QStringList before = everything(lab.env().path());
    const QString why = refusalOf(connectionString(QStringLiteral("sqlite:") + hostile));
    ASSERT_FALSE(why.isEmpty());
    EXPECT_TRUE(why.contains(QStringLiteral("not a full path")) || why.contains(QStringLiteral("control character"))
                || why.contains(QStringLiteral("does not exist")))
        << why.toStdString();
    EXPECT_FALSE(why.contains(Password));
    EXPECT_EQ(everything(lab.env().path()), before);
}

TEST_P(HostileConnection, AsTheInitialCatalogItIsRefusedNamingWhy)
{
    const QString hostile = GetParam().value;
    const QStringList before = everything(lab.env().path());
    const QString why = refusalOf(connectionString(QStringLiteral("sqlite:") + lab.folder(), hostile));
    ASSERT_FALSE(why.isEmpty());
    EXPECT_TRUE(why.contains(QStringLiteral("is not a plain database name")) || why.contains(QStringLiteral("does not exist")))
        << why.toStdString();
    EXPECT_FALSE(why.contains(Password));
    EXPECT_EQ(everything(lab.env().path()), before);
}

// On a server each value is the server, the database or the user as a
// whole, or the logon is refused naming the part, never the password.
TEST_P(HostileConnection, AServerLogonCarriesItAsOneValueOrRefusesIt)
{
    const QString hostile = GetParam().value;
    for (const OdbcDriverFamily family : {OdbcDriverFamily::PsqlOdbc, OdbcDriverFamily::FreeTds}) {
        for (const char *part : {"server", "database", "user", "password"}) {
            OdbcLogon logon;
            logon.driver = QStringLiteral("PostgreSQL Unicode");
            logon.family = family;
            logon.server = QStringLiteral("db1");
            logon.database = QStringLiteral("laboratory");
            logon.user = QStringLiteral("labuser");
            logon.password = Password;
            const QString which = QString::fromLatin1(part);
            QString *field = which == u"server" ? &logon.server
                : which == u"database"          ? &logon.database
                : which == u"user"              ? &logon.user
                                                : &logon.password;
            *field = hostile;
            try {
                const QString text = OdbcConnectionString::build(logon);
                // Braced, or plain where psqlODBC reads it plainly: as a whole,
                // never cut (the server as "host,port" with its blanks around).
                const QString expected = which == u"server" ? hostile.trimmed()
                    : which == u"database" && family == OdbcDriverFamily::PsqlOdbc ? hostile.toLower()
                                                                                    : hostile;
                EXPECT_TRUE(text.contains(OdbcConnectionString::braced(expected)) || text.contains(u'=' + expected + u';'))
                    << part;
                EXPECT_FALSE(text.contains(QChar(0))) << part;
            } catch (const AutomationError &e) {
                EXPECT_TRUE(e.description().contains(which == u"password" ? QStringLiteral("password") : which))
                    << part << ": " << e.description().toStdString();
                EXPECT_FALSE(e.description().contains(Password)) << part;
                if (which == u"password") {
                    EXPECT_FALSE(hostile.size() > 3 && e.description().contains(hostile)) << part;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileConnection, ::testing::ValuesIn(tessaly::testing::hostileValues()),
                         [](const auto &info) { return std::string(info.param.name); });

// Folders and files that lead somewhere else than they seem to.
TEST(HostileLaboratoryPath, LinksParentsAndRelativeFoldersAreRefusedNamingWhy)
{
    TinyLaboratory lab;
    lab.conn().close();
    const QDir root(lab.env().path());
    ASSERT_EQ(refusalOf(connectionString(QStringLiteral("sqlite:") + lab.folder())), QString());

    // A link to the laboratory's folder.
    const QString linkedFolder = root.filePath(QStringLiteral("linked-lab"));
    ASSERT_TRUE(QFile::link(lab.folder(), linkedFolder));
    // A folder of its own whose laboratory file is a link to another's.
    const QString planted = root.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_TRUE(QFile::copy(QDir(lab.folder()).filePath(QStringLiteral("patient_data.db")),
                            QDir(planted).filePath(QStringLiteral("patient_data.db"))));
    ASSERT_TRUE(QFile::link(QDir(lab.folder()).filePath(QStringLiteral("LABORATORY.db")),
                            QDir(planted).filePath(QStringLiteral("LABORATORY.db"))));
    // The same for the patient database.
    const QString plantedPatients = root.filePath(QStringLiteral("planted-patients"));
    ASSERT_TRUE(QDir().mkpath(plantedPatients));
    ASSERT_TRUE(QFile::copy(QDir(lab.folder()).filePath(QStringLiteral("LABORATORY.db")),
                            QDir(plantedPatients).filePath(QStringLiteral("LABORATORY.db"))));
    ASSERT_TRUE(QFile::link(QDir(lab.folder()).filePath(QStringLiteral("patient_data.db")),
                            QDir(plantedPatients).filePath(QStringLiteral("patient_data.db"))));
    // Relative folders, found from the working folder: even one that is there.
    const QString relative = QDir::current().relativeFilePath(lab.folder());

    struct Case
    {
        const char *name;
        QString dataSource;
        QString why;
    };
    const QList<Case> cases{
        {"LinkedFolder", QStringLiteral("sqlite:") + linkedFolder, QStringLiteral("its folder is a symbolic link")},
        {"PlantedLaboratoryFile", QStringLiteral("sqlite:") + planted, QStringLiteral("is a symbolic link")},
        {"PlantedPatientFile", QStringLiteral("sqlite:") + plantedPatients, QStringLiteral("is a symbolic link")},
        {"RelativeToTheWorkingFolder", QStringLiteral("sqlite:") + relative, QStringLiteral("not a full path")},
        {"Parent", QStringLiteral("sqlite:../lab"), QStringLiteral("not a full path")},
        {"AbsoluteElsewhere", QStringLiteral("sqlite:/etc"), QStringLiteral("does not exist")},
        {"ThroughParentElsewhere", QStringLiteral("sqlite:") + lab.folder() + QStringLiteral("/../planted-nothing"),
         QStringLiteral("does not exist")},
    };
    const QStringList before = everything(root.path());
    for (const Case &c : cases) {
        const QString why = refusalOf(connectionString(c.dataSource));
        EXPECT_TRUE(why.contains(c.why)) << c.name << ": " << why.toStdString();
        EXPECT_FALSE(why.contains(Password)) << c.name;
    }
    EXPECT_EQ(everything(root.path()), before);
    // The laboratory itself still opens as named.
    EXPECT_EQ(refusalOf(connectionString(QStringLiteral("sqlite:") + lab.folder())), QString());
}

} // namespace
