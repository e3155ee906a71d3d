#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessaly::db {
class Command;
class Connection;
}

namespace tessaly::bench {

// A value as a client of the engine's own API holds it: UTF-8 text or Null.
using RawValue = std::optional<std::string>;
using RawParams = std::vector<RawValue>;

// The rows of one call, read in full as a plain client reads them.
struct RawRows
{
    std::vector<std::string> names;
    std::vector<std::vector<RawValue>> rows;

    // The index of column `name`, case ignored (PostgreSQL folds names), -1 when there is none.
    int column(const std::string &name) const;
    std::string text(size_t row, int column) const; // Null and a missing column as empty
};

// The baseline's side of a pair: the laboratory reached through an engine's
// own client API, each statement prepared once and run with its values bound.
// What a statement is comes from the component's own Command (its text, or the
// steps of its procedure as the laboratory stores them), taken once before the
// timing starts, so both sides run the same SQL.
class RawClient
{
public:
    using Statement = int;

    virtual ~RawClient() = default;
    virtual Statement prepare(const db::Command &command) = 0;
    virtual RawRows run(Statement statement, const RawParams &values) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
};

} // namespace tessaly::bench
