#pragma once

#include "RawClient.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tessaly::bench {

// The embedded laboratory on the sqlite3 C API: LABORATORY.db with
// patient_data.db attached, in WAL mode with foreign keys on and the query
// planner's stability guarantee, as the component opens it. A procedure is
// its steps from tessaly_procedure, each prepared once and run in order with
// the values bound in place as ?1..?N; no savepoint around them (the floor: a
// save's own transaction already makes its calls one unit).
class SqliteClient : public RawClient
{
public:
    explicit SqliteClient(const std::string &folder);
    ~SqliteClient() override;
    SqliteClient(const SqliteClient &) = delete;
    SqliteClient &operator=(const SqliteClient &) = delete;

    Statement prepare(const db::Command &command) override;
    int column(Statement statement, const char *name) override;
    void execute(Statement statement, RawParams values, RawRows &into) override;
    void begin() override;
    void commit() override;
    void setDurable(bool durable) override;

    // A statement prepared from text.
    Statement prepareText(const std::string &sql);

private:
    struct Finalizer
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    using Handle = std::unique_ptr<sqlite3_stmt, Finalizer>;

    sqlite3_stmt *compile(const std::string &sql);
    void exec(const char *sql);
    // One step's statement run to its end; its rows go to `into` when it has columns.
    void step(sqlite3_stmt *statement, RawParams values, RawRows *into);

    sqlite3 *m_db = nullptr;
    std::vector<Handle> m_owned;
    std::vector<std::vector<sqlite3_stmt *>> m_statements; // each statement's steps
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    std::string m_durableSetting; // PRAGMA synchronous as opened
};

} // namespace tessaly::bench
