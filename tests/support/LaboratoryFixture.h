#pragma once

#include "TestEnvironment.h"

#include "database/Recordset.h"
#include "database/Value.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace tessaly::db {
class Connection;
}

namespace tessaly::testing {

class PgClient;
class PgTestDatabase;

// The laboratory engines a test can run on: the embedded SQLite laboratory,
// and the PostgreSQL laboratory on the test server (scripts/pg-test-server.sh)
// reached through the ODBC engine.
enum class Engine { EmbeddedSqlite, PostgreSQL };

// A test name's part for the engine ("EmbeddedSqlite", "PostgreSQL").
std::string engineName(Engine engine);

// The engine of a fixture that names none: TESSALY_TEST_ENGINE
// ("postgresql", or "sqlite" and unset for the embedded laboratory). CTest
// runs one executable once per engine that way. Throws for any other value.
Engine defaultEngine();

// Both engines, for tests that take the engine as their parameter.
inline constexpr Engine AllEngines[] = {Engine::EmbeddedSqlite, Engine::PostgreSQL};

// Whether the sibling component is registered in the test's class registry.
enum class Sibling { Unregistered, Registered };

// The content of a laboratory: the shipped scripts with or without their demo
// rows, or scripts a test writes itself for a laboratory of its own shape.
// A test's own scripts are the embedded laboratory's SQL (db/sqlite's form,
// procedures as rows of tessaly_procedure); a PostgreSQL fixture refuses them.
struct LaboratoryScripts
{
    QString schema;
    QString procedures;
    QString demo; // rows run after the procedures; none when empty
};

struct LaboratoryOptions
{
    Engine engine = defaultEngine();
    bool demoData = true;                   // with the shipped scripts: their demo rows too
    std::optional<LaboratoryScripts> scripts = std::nullopt; // in place of the shipped scripts
    bool ownFaxFolder = true;               // the shipped hospital header names faxFolder()
    Sibling sibling = Sibling::Unregistered;
};

// A test's own laboratory, built afresh for the test (with its own settings
// folder and class registry, see TestEnvironment): the connection settings
// and the analyser's identity point at it, the hospital header of a shipped
// laboratory names the test's fax folder (unless asked to stay as shipped),
// and the sibling component is registered when asked. It all goes with the
// fixture.
//
// The embedded laboratory is a folder in the test's temporary folder. The
// PostgreSQL laboratory is a database of its own on the test server (a copy
// of db/postgresql's scripts run once per test program), dropped at the end;
// without the test server's environment the fixture throws, so the test
// fails. The catalogue the component opens is always LABORATORY, so the
// settings name the fixture's database as the driver's Database option
// ("Tessaly" / "Server" / "Options"), which psqlODBC takes over the
// catalogue's; opening checks that the connection reached it. The test's own
// statements (query()) find the laboratory's tables unqualified, as on the
// embedded laboratory (search path laboratory, patient_data); connections as
// the component opens them (connect(), the session's) do not.
class LaboratoryFixture : public TestEnvironment
{
public:
    // The analyser the settings name, as the demo laboratory knows it.
    static inline const QString Analyser = QStringLiteral("AX1");
    static inline const QString AnalyserName = QStringLiteral("IMMUNOASSAY ANALYSER 1");

    explicit LaboratoryFixture(LaboratoryOptions options = {});
    ~LaboratoryFixture();

    Engine engine() const { return m_options.engine; }
    bool onServer() const { return m_options.engine == Engine::PostgreSQL; }
    // The embedded laboratory's folder.
    QString folder() const { return filePath(QStringLiteral("lab")); }
    QString faxFolder() const { return filePath(QStringLiteral("fax")); }
    // The folder of the scripts a laboratory of the test's own shape was built from.
    QString scriptsFolder() const { return filePath(QStringLiteral("scripts")); }

    // What opens the laboratory; the settings give the same laboratory.
    QString connectionString() const;
    // The Data Source the connection settings name ("Server"): "sqlite:FOLDER",
    // or the test server's "host,port".
    QString dataSource() const;
    // The server laboratory's database; empty for the embedded one.
    QString databaseName() const;
    // A libpq session of the test on the server laboratory's database, beside
    // the component's connections (throws for the embedded laboratory).
    PgClient &server() const;
    // A connection as the component opens it, beside the session's.
    std::unique_ptr<db::Connection> connect() const;
    // One statement of the test on a connection of its own (on the server one
    // kept for all), outside any transaction: the laboratory as it is now.
    // Its tables and the patient database's go unqualified.
    db::Recordset query(const QString &sql, const QList<db::Value> &values = {}) const;

    // How many tables and views the laboratory holds (both its databases).
    int tableCount() const;

    // A result column of the laboratory's procedures as the engine names it:
    // the contract's name on the embedded laboratory, folded to lower case
    // on PostgreSQL, where the functions' columns are unquoted names. (The
    // component names the columns of the two procedures whose names a grid
    // shows as the contract spells them, on every engine.)
    QString resultColumn(const QString &contractName) const;

    // Makes the laboratory refuse every new row of `table` whose RowNumber is
    // `rowNumber`, failing the insert with `message` (a trigger of the
    // engine's own), until allowRows(table).
    void refuseRow(const QString &table, int rowNumber, const QString &message) const;
    void allowRows(const QString &table) const;

    // Writes a scripts folder (sqlite/schema.sql, procedures.sql and, when
    // there are demo rows, demo.sql) under `path`.
    static void writeScripts(const QString &path, const LaboratoryScripts &scripts);
    // Registers a library of the component folder ("libtessaly.so", ...).
    static void registerComponentLibrary(const QString &fileName);

private:
    void createEmbedded();
    void createOnServer();

    LaboratoryOptions m_options;
    std::unique_ptr<PgTestDatabase> m_database; // the server laboratory's
    mutable std::unique_ptr<db::Connection> m_queries; // the test's own, on the server
};

} // namespace tessaly::testing
