#pragma once

#include "tessaly_database_export.h"

#include "OdbcDiagnostics.h"

#include <QString>

#include <sql.h>

namespace tessaly::db {

class OdbcEnvironment;

// One ODBC connection handle: connected once, disconnected and freed on
// destruction. Transactions are the driver's manual-commit mode.
class TESSALY_DATABASE_EXPORT OdbcConnection
{
public:
    explicit OdbcConnection(const OdbcEnvironment &environment);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    SQLHDBC handle() const { return m_handle; }

    // Connects without prompting. On failure returns the driver's
    // diagnostics and stays unconnected; the connection string is not kept.
    bool connect(const QString &connectionString, OdbcDiagnostics &failure);
    bool isConnected() const { return m_connected; }

    // A text or a bit mask the driver tells through SQLGetInfo.
    QString infoText(SQLUSMALLINT infoType) const;
    SQLUINTEGER infoMask(SQLUSMALLINT infoType) const;

    // Autocommit off begins a transaction; on ends one. Throw the driver's error.
    void setAutocommit(bool on);
    // Commits or rolls back the running transaction; throws the driver's error.
    void endTransaction(bool commit);

    // Runs a statement of no parameters and no rows as it is, unprepared: a
    // session setting made this way holds for the session (SQL Server
    // undoes one made inside a prepared batch when the batch ends). Throws
    // the driver's error.
    void executeDirect(const QString &sql);
    // The first column of the first row of a statement run as executeDirect
    // runs it, as text; empty when it gives no row. Throws the driver's error.
    QString queryText(const QString &sql);

    // Whether the driver gives a text read as narrow characters (SQL_C_CHAR)
    // in UTF-8, unconverted; the engine finds out once connected.
    bool narrowTextIsUtf8() const { return m_narrowTextIsUtf8; }
    void setNarrowTextIsUtf8(bool utf8) { m_narrowTextIsUtf8 = utf8; }
    // Whether a prepared statement gives the same result columns on every
    // run, so that a run need not describe them again: PostgreSQL refuses
    // to run one whose result would change ("cached plan must not change
    // result type"); a SQL Server procedure may answer with other columns.
    bool resultColumnsAreFixed() const { return m_resultColumnsAreFixed; }
    void setResultColumnsAreFixed(bool fixed) { m_resultColumnsAreFixed = fixed; }

    // Whether the driver knows the link to the server is gone.
    bool isDead() const;
    OdbcDiagnostics diagnostics() const;

private:
    SQLHDBC m_handle = SQL_NULL_HDBC;
    bool m_connected = false;
    bool m_narrowTextIsUtf8 = false;
    bool m_resultColumnsAreFixed = false;
};

} // namespace tessaly::db
