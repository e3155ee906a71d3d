#pragma once

#include "tessaly_database_export.h"

#include <QString>

#include <utility>
#include <vector>

namespace tessaly::db {

// What a procedure call gives back: rows, or nothing (the engine then reads
// no result, though a failure still fails the call).
enum class CallResult { Rows, Nothing };

// How one engine writes what the laboratory contract names portably: an object
// of another catalogue ("patient_data..tbHospitalInfo") and the few plain
// statements whose form differs between engines.
class TESSALY_DATABASE_EXPORT Dialect
{
public:
    virtual ~Dialect() = default;
    virtual QString engineName() const = 0;
    // The name of table or view `object` in catalogue `database`; an empty
    // catalogue is the connection's own (its Initial Catalog).
    virtual QString qualifiedName(const QString &database, const QString &object) const = 0;
    // "select COLUMNS from FROM where CONDITION", its first row only.
    virtual QString selectFirstRow(const QString &columns, const QString &from, const QString &condition) const = 0;
    // "EXPRESSION matches the pattern in the next placeholder": "%" and "_"
    // are wildcards, a backslash is a plain character, and case is ignored
    // as the laboratory's comparisons ignore it.
    virtual QString likePattern(const QString &expression) const = 0;
    // A statement giving one row when the table named by its one "?" exists,
    // none when it does not; the value to bind is tableReference's.
    virtual QString tableExistsQuery() const = 0;
    virtual QString tableReference(const QString &database, const QString &object) const = 0;

    // The statement text that `build` writes in this dialect, written on its
    // first use and kept: the contract's statements run many times (some on
    // every row of a save) and never change. `build` is the key.
    const QString &statement(QString (*build)(const Dialect &)) const
    {
        for (const auto &[key, text] : m_statements) {
            if (key == build)
                return text;
        }
        return m_statements.emplace_back(build, build(*this)).second;
    }

private:
    // A handful of entries, found by comparing function addresses.
    mutable std::vector<std::pair<QString (*)(const Dialect &), QString>> m_statements;
};

} // namespace tessaly::db
