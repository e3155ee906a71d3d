#pragma once

#include "tessaly_database_export.h"

#include "ConnectionString.h"
#include "ServerSettings.h"

#include <QString>

namespace tessaly::db {

// The kinds of ODBC driver whose keywords differ, told apart by the library
// the driver manager loads for the driver.
enum class OdbcDriverFamily {
    PsqlOdbc,  // PostgreSQL's psqlODBC ("PostgreSQL Unicode")
    FreeTds,   // FreeTDS, for SQL Server and Sybase
    Microsoft, // Microsoft's "ODBC Driver 18 for SQL Server" and its kin
    Other,     // any other: the keywords every SQL Server driver knows
};

// Where and as whom a server connection logs on.
struct TESSALY_DATABASE_EXPORT OdbcLogon
{
    QString driver;         // registered driver name or library path; unused with a DSN
    QString dataSourceName; // an ODBC data source, used instead of the driver when set
    OdbcDriverFamily family = OdbcDriverFamily::Other;
    QString server;   // the Data Source as written: "host", "host,port", "host\instance"
    QString database; // the Initial Catalog
    QString user;
    QString password;
    bool trusted = false; // the operating system's logon instead of user and password
    QString options;      // further driver attributes, as written
    // What the session may wait for a lock and run one call, in whole
    // seconds (0: no limit); set on the session once connected.
    int lockTimeoutSeconds = 5;
    int statementTimeoutSeconds = 60;

    // "server \"LABSERVER\" through the ODBC driver \"FreeTDS\"", for messages.
    QString describe() const;
};

// Builds the ODBC connection string of a logon.
//
// ODBC quotes a value in braces with every "}" doubled, so a password such as
// "x;DATABASE=other" stays one value. Every driver but psqlODBC takes every
// value that way. psqlODBC (13.x) removes the braces from the password only
// and keeps them in every other value, so there the password goes in braces
// and the other values plain; a user, server or database name that plain
// text cannot carry is refused rather than passed on broken.
//
// For psqlODBC the string sets the driver's options the component relies on:
// Protocol=7.4-1 (an error rolls back the whole transaction, instead of a
// SAVEPOINT and RELEASE around every statement), UseDeclareFetch=0 (every row
// of a result is read when the statement runs, so the row count is known
// before the first row), UseServerSidePrepare=1 (statements are prepared
// once on the server and run again with new parameters) and
// TextAsLongVarchar=0 (a text column, which has no length of its own, is
// declared a varchar of the driver's default size rather than a long
// varchar: it is read through a bound buffer, with one call per row instead
// of one per cell, and only a longer value in pieces), MaxVarcharSize=255
// (that size, whatever a data source or the driver's registration says, so
// that text columns stay within what the engine binds), and it starts the
// session with plan_cache_mode = force_generic_plan: a prepared statement
// keeps the one plan made for any value, the plan tests/labdb/QueryPlanTest
// checks for every statement and function of the laboratory. Left to choose,
// the server plans a statement afresh on every run once the generic plan's
// estimate exceeds a plan for the values, as it does on a laboratory of years
// for the analyser results of one sample on one day (a date range it cannot
// size without the dates), and the planning then costs more than the lookup.
class TESSALY_DATABASE_EXPORT OdbcConnectionString
{
public:
    static QString braced(const QString &value);

    // The family of the driver whose library is `library` ("psqlodbcw.so",
    // "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so").
    static OdbcDriverFamily familyOf(const QString &library);

    // The logon an OLE DB style connection string names: "Data Source",
    // "Initial Catalog" (LABORATORY when empty), "User ID" and "Password",
    // or the operating system's logon for "Integrated Security=SSPI" or an
    // empty "User ID". The driver, data source and options come from the
    // settings; the family stays Other until the driver is known.
    static OdbcLogon logon(const ConnectionString &oleDb, const ServerSettings &settings);

    // The ODBC connection string of the logon. Throws automation error
    // InvalidConnectionString for a value the driver cannot be given; the
    // description never holds the password.
    static QString build(const OdbcLogon &logon);
};

} // namespace tessaly::db
