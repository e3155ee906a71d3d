#pragma once

#include "RawClient.h"

#include <sql.h>

#include <string>
#include <vector>

namespace tessaly::db {
class ServerDialect;
}

namespace tessaly::bench {

// The server laboratory on the ODBC API at its best: each statement prepared
// once on the server, text values bound as UTF-8, columns bound to buffers,
// no savepoint per statement, a transaction as the driver's manual commit.
class OdbcClient : public RawClient
{
public:
    OdbcClient(const std::string &connectionString, const db::ServerDialect &dialect);
    ~OdbcClient() override;
    OdbcClient(const OdbcClient &) = delete;
    OdbcClient &operator=(const OdbcClient &) = delete;

    Statement prepare(const db::Command &command) override;
    RawRows run(Statement statement, const RawParams &values) override;
    void begin() override;
    void commit() override;

private:
    void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char *what) const;

    const db::ServerDialect &m_dialect;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> m_statements;
};

} // namespace tessaly::bench
