#pragma once

#include <sql.h>
#include <sqlext.h>

namespace tessaly::db {

// The ODBC functions the engine calls, in the driver manager (unixODBC's
// libodbc.so.2) loaded when the first ODBC environment is made rather than
// linked: a process that only ever opens the embedded laboratory (the demo,
// `tessaly-host report` on SQLite) does not map it nor libltdl, nor binds
// their symbols at start-up.
#define TESSALY_ODBC_FUNCTIONS(X)                                                                                       \
    X(SQLAllocHandle)                                                                                                  \
    X(SQLBindCol)                                                                                                      \
    X(SQLBindParameter)                                                                                                \
    X(SQLDataSourcesW)                                                                                                 \
    X(SQLDescribeColW)                                                                                                 \
    X(SQLDisconnect)                                                                                                   \
    X(SQLDriverConnectW)                                                                                               \
    X(SQLDriversW)                                                                                                     \
    X(SQLEndTran)                                                                                                      \
    X(SQLExecDirectW)                                                                                                  \
    X(SQLExecute)                                                                                                      \
    X(SQLFetch)                                                                                                        \
    X(SQLFreeHandle)                                                                                                   \
    X(SQLFreeStmt)                                                                                                     \
    X(SQLGetConnectAttrW)                                                                                              \
    X(SQLGetData)                                                                                                      \
    X(SQLGetDiagRecW)                                                                                                  \
    X(SQLGetInfoW)                                                                                                     \
    X(SQLMoreResults)                                                                                                  \
    X(SQLNumParams)                                                                                                    \
    X(SQLNumResultCols)                                                                                                \
    X(SQLPrepareW)                                                                                                     \
    X(SQLSetConnectAttrW)                                                                                              \
    X(SQLSetEnvAttr)                                                                                                   \
    X(SQLSetStmtAttrW)

class OdbcApi
{
public:
    // The driver manager's entry points, loaded once for the process (and
    // never unloaded: drivers and handles outlive any caller). Throws
    // DatabaseException (provider error) naming the library and the reason
    // when it cannot be loaded or lacks one of them.
    static const OdbcApi &get();

#define TESSALY_ODBC_POINTER(name) decltype(&::name) name = nullptr;
    TESSALY_ODBC_FUNCTIONS(TESSALY_ODBC_POINTER)
#undef TESSALY_ODBC_POINTER

private:
    OdbcApi();
};

// A call of a loaded entry point with the driver manager's own parameter
// types (so that SQL_NULL_HANDLE, a 0L, still converts to a handle).
template<auto Entry, typename Function> struct OdbcCall;
template<auto Entry, typename Result, typename... Parameters> struct OdbcCall<Entry, Result (*)(Parameters...)>
{
    static Result call(Parameters... parameters) { return (OdbcApi::get().*Entry)(parameters...); }
};

// Each ODBC function by its own name in this namespace, so that the engine's
// calls (SQLFetch(statement)) reach the loaded driver manager: inside
// tessaly::db these hide the driver manager's declarations, which nothing
// links against.
#define TESSALY_ODBC_FORWARD(name) inline constexpr auto name = &OdbcCall<&OdbcApi::name, decltype(&::name)>::call;
TESSALY_ODBC_FUNCTIONS(TESSALY_ODBC_FORWARD)
#undef TESSALY_ODBC_FORWARD

} // namespace tessaly::db
