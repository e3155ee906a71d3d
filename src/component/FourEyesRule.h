#pragma once

#include "tessaly_component_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly::db {
class Connection;
}

namespace tessaly::component {

// The laboratory's four-eyes setting: when on, the employee who saved a
// request's results may not also verify them. The setting is a row of the
// laboratory (tbLabSetting "FourEyesRule", on when it reads "Y"), so every
// workstation keeps the same rule; a laboratory without the table has it off.
// The laboratory refuses such a verification itself as well; this class lets
// the workstation say why, naming both people, before it asks.
class TESSALY_COMPONENT_EXPORT FourEyesRule
{
public:
    static inline const QString SettingName = QStringLiteral("FourEyesRule");

    // An employee as a message names them: "MT001 (JOANA SILVA, RMT)".
    struct Employee
    {
        QString code;
        QString name;
        QString described() const;
    };

    struct Refusal
    {
        QString requestNum;
        Employee savedBy;
        Employee verifier;
        QString message() const;
    };

    // The rule as the laboratory of `conn` keeps it.
    static FourEyesRule read(db::Connection &conn);
    // The rule with a known setting (for callers that read it themselves).
    explicit FourEyesRule(bool on) : m_on(on) {}

    bool isOn() const { return m_on; }

    // Whether a setting's value switches the rule on: "Y", blanks around it allowed.
    static bool isOnValue(const QString &value);

    // Of the employees who saved the results, the one `verifier` is (codes
    // compared without surrounding blanks, ignoring case); none for an empty
    // verifier.
    static std::optional<QString> matchingSaver(const QStringList &savers, const QString &verifier);

    // The refusal of a verification of `requestNum` by `verifierCode`, or none
    // when the rule is off or someone else saved the results.
    std::optional<Refusal> check(db::Connection &conn, const QString &requestNum, const QString &verifierCode) const;

    // Records the refusal in the laboratory (tbLabVerificationRefusal).
    static void record(db::Connection &conn, const Refusal &refusal, const QString &supervisorId);

private:
    bool m_on = false;
};

} // namespace tessaly::component
