#pragma once

#include "RawClient.h"

#include <sql.h>

#include <memory>
#include <string>
#include <vector>

namespace tessaly::db {
class ServerDialect;
}

namespace tessaly::bench {

// The server laboratory on the ODBC API at its best: each statement prepared
// once on the server, its result columns bound to buffers once (at its first
// run, or when a column is first looked up), text values bound in place as UTF-8, no savepoint per
// statement, a transaction as the driver's manual commit.
class OdbcClient : public RawClient
{
public:
    OdbcClient(const std::string &connectionString, const db::ServerDialect &dialect);
    ~OdbcClient() override;
    OdbcClient(const OdbcClient &) = delete;
    OdbcClient &operator=(const OdbcClient &) = delete;

    Statement prepare(const db::Command &command) override;
    int column(Statement statement, const char *name) override;
    void execute(Statement statement, RawParams values, RawRows &into) override;
    void begin() override;
    void commit() override;
    void setDurable(bool durable) override;

private:
    struct Prepared
    {
        SQLHSTMT handle = SQL_NULL_HSTMT;
        std::vector<std::string> names;
        std::vector<char> buffers; // one fixed slot per column
        std::vector<SQLLEN> indicators;
        std::vector<SQLLEN> lengths; // the parameters'
        bool bound = false;
    };

    void bindColumns(Prepared &prepared) const;

    void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char *what) const;
    void execDirect(const char *sql);

    const db::ServerDialect &m_dialect;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    std::vector<std::unique_ptr<Prepared>> m_statements;
};

} // namespace tessaly::bench
