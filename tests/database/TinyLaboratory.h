#pragma once

#include "TestEnvironment.h"
#include "database/Connection.h"

#include <QString>

#include <memory>

namespace tessaly::testing {

// A small laboratory of its own for the database layer's tests: a scripts
// folder with a tiny schema and a few procedures, built with the laboratory
// builder into a temporary folder and opened.
class TinyLaboratory
{
public:
    TinyLaboratory();

    db::Connection &conn() { return m_conn; }
    QString folder() const { return m_env.filePath(QStringLiteral("lab")); }
    QString scriptsFolder() const { return m_env.filePath(QStringLiteral("scripts")); }
    TestEnvironment &env() { return m_env; }

    // Writes a scripts folder with the given schema and procedure scripts
    // (and demo script, when not empty) under `path`.
    static void writeScripts(const QString &path, const QString &schema, const QString &procedures,
                             const QString &demo = {});
    static QString schema();
    static QString procedures();

    // Count of rows of `table` through the open connection.
    qint64 count(const QString &table);

private:
    TestEnvironment m_env;
    db::Connection m_conn;
};

} // namespace tessaly::testing
