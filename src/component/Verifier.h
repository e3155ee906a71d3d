#pragma once

#include "tessaly_component_export.h"

#include <QString>

#include <optional>

namespace tessaly::db {
class Connection;
}

namespace tessaly::component {

// Who verifies a request's results, as its report signs them: the supervisor
// the host named, else the employee at the keyboard. A report names people
// only by their name in the laboratory's employees (tbLabPersonnel, looked
// up by the code without surrounding blanks), never by a code, so a
// verification whose verifier the laboratory cannot name is refused before
// anything is recorded.
class TESSALY_COMPONENT_EXPORT Verifier
{
public:
    enum class Role { Supervisor, Employee, Nobody };

    // The verifier of a verification recorded by `employeeCode` that names
    // `supervisorId` (either may be empty or hold blanks).
    static Verifier of(const QString &supervisorId, const QString &employeeCode);

    Role role() const { return m_role; }
    // Without surrounding blanks; empty for nobody.
    QString code() const { return m_code; }

    // Why a verification of `requestNum` may not be recorded when the
    // laboratory's employees give the verifier `name` (none: no such
    // employee); none when the name can be printed.
    std::optional<QString> refusal(const QString &requestNum, const std::optional<QString> &name) const;

    // The same, with the name as the laboratory of `conn` keeps it.
    std::optional<QString> refusal(db::Connection &conn, const QString &requestNum) const;

private:
    Verifier(Role role, QString code) : m_role(role), m_code(std::move(code)) {}

    // Who the refusal names first: "The supervisor SUP09".
    QString subject() const;

    Role m_role = Role::Nobody;
    QString m_code;
};

} // namespace tessaly::component
