#pragma once

#include "RawClient.h"

#include <string>
#include <vector>

struct pg_conn;

namespace tessaly::db {
class ServerDialect;
}

namespace tessaly::bench {

// The server laboratory on libpq: the component's statement texts with "?"
// turned into $1..$N, each prepared once, values
// sent in place as text, untyped (as psqlODBC sends them), rows read in text
// form.
class LibpqClient : public RawClient
{
public:
    LibpqClient(const std::string &conninfo, const db::ServerDialect &dialect);
    ~LibpqClient() override;
    LibpqClient(const LibpqClient &) = delete;
    LibpqClient &operator=(const LibpqClient &) = delete;

    Statement prepare(const db::Command &command) override;
    int column(Statement statement, const char *name) override;
    void execute(Statement statement, RawParams values, RawRows &into) override;
    void begin() override;
    void commit() override;
    void setDurable(bool durable) override;

    // "?" outside quotes becomes $1, $2, ...
    static std::string numbered(const std::string &sql);

private:
    struct Prepared
    {
        std::string name;
        std::vector<std::string> columns; // described when first looked up
        bool described = false;
    };

    void exec(const char *sql);

    const db::ServerDialect &m_dialect;
    pg_conn *m_conn = nullptr;
    std::vector<Prepared> m_statements;
};

} // namespace tessaly::bench
