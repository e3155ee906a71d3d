#pragma once

#include "LaboratoryFixture.h"
#include "TestPostgres.h"

#include "database/Connection.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace tessaly::testing {

// The demo laboratory with generated requests (tessaly-host init --scale),
// built for one test by the laboratory builders themselves: embedded in a
// folder of the test's environment, or on the PostgreSQL test server in a
// database of its own, dropped when this object goes. Without the test
// server's environment the PostgreSQL one throws, so the test fails.
class GeneratedLaboratory
{
public:
    // `name` tells two laboratories of one test apart.
    GeneratedLaboratory(TestEnvironment &environment, Engine engine, int64_t requests,
                        const QString &name = QStringLiteral("generated"));
    ~GeneratedLaboratory();
    GeneratedLaboratory(const GeneratedLaboratory &) = delete;
    GeneratedLaboratory &operator=(const GeneratedLaboratory &) = delete;

    Engine engine() const { return m_engine; }
    // What opens the laboratory as the component opens one: the catalogue
    // LABORATORY; on PostgreSQL with the driver's Database option, which
    // connect() writes into the settings (the last laboratory connected
    // to is the one the settings name).
    QString connectionString() const;
    std::unique_ptr<db::Connection> connect() const;
    // A laboratory table as the test's own statements name it on this
    // engine: "tbLabRequest" in the laboratory, "patient_data.tbPatient" in
    // the patient database.
    QString table(const QString &name) const;

private:
    Engine m_engine;
    QString m_folder;   // embedded
    QString m_database; // PostgreSQL
    std::optional<TestPostgresServer> m_server;
};

} // namespace tessaly::testing
