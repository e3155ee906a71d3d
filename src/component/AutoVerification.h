#pragma once

#include "tessaly_component_export.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly::db {
class Connection;
class Recordset;
} // namespace tessaly::db

namespace tessaly::component {

// The laboratory's autoverification rules (tbLabAutoVerifyRule) and what
// they say of a result: held for a person by a rule, with the rule and the
// numbers that held it, or clear. A result no rule holds may be released by
// rule when the laboratory's AutoVerify setting is on; each release and hold
// is recorded in tbLabAutoVerifyDecision. A laboratory without the tables has
// no rules and releases nothing by rule.
class TESSALY_COMPONENT_EXPORT AutoVerification
{
public:
    static inline const QString SettingName = QStringLiteral("AutoVerify");

    enum class RuleKind { Limit, Delta, Flag, SpecimenIndex };
    // A REFERENCE limit holds a value outside the patient's reference interval
    // (tbLabReferenceInterval); a CRITICAL limit without limits of its own
    // takes the exam's critical limits (tbLabExamLimit).
    enum class LimitKind { Validity, Critical, Reference };

    struct Rule
    {
        int id = 0;
        QString itemId;
        RuleKind kind = RuleKind::Limit;
        LimitKind limitKind = LimitKind::Validity;
        std::optional<double> low, high;
        int days = 0;
        std::optional<double> absolute, percent;
        QStringList flags;     // upper case, without blanks
        QString specimenIndex; // HAEMOLYSIS, LIPAEMIA or ICTERUS
    };

    // An exam's reference interval for a sex ("M", "F"; empty for both) and
    // an age band in whole years: from `ageFrom` up to, not including, `ageTo`.
    struct ReferenceInterval
    {
        QString itemId;
        QString sex;
        std::optional<int> ageFrom, ageTo;
        std::optional<double> low, high;
    };

    // An exam's critical limits: a value below low or above high is critical.
    struct ExamLimits
    {
        std::optional<double> low, high;
    };

    // A verified result of the same patient and exam in another request.
    struct Earlier
    {
        QString requestNum;
        QString value;
        QDateTime date;
    };

    struct Result
    {
        int rowNumber = 0;
        QString itemId;
        QString examName;
        QString value;
        QString analyserFlag;
        QDateTime date; // when the specimen was submitted
        // Specimen indices by name (HAEMOLYSIS, ...), where the rows carry them.
        QMap<QString, double> indices;
        // The patient's verified results of the exam, latest first.
        QList<Earlier> earlier;
        // The patient's sex ("M", "F") and age in whole years at the request
        // date, where the laboratory knows them.
        QString sex;
        std::optional<int> age;
    };

    struct Hold
    {
        int ruleId = 0;
        // "held: delta check, 12.40 against 8.40 on 2027-01-02, change 48 % over 20 %"
        QString reason;
    };

    struct Decision
    {
        Result result;
        std::optional<Hold> hold;
        bool held() const { return hold.has_value(); }
        // "Anti-HBs (row 1)"
        QString described() const;
    };

    explicit AutoVerification(QList<Rule> rules = {}, QList<ReferenceInterval> intervals = {},
                              QMap<QString, ExamLimits> examLimits = {})
        : m_rules(std::move(rules)), m_intervals(std::move(intervals)), m_examLimits(std::move(examLimits))
    {
    }

    // Whether the laboratory of `conn` keeps rules and decisions.
    static bool isKept(db::Connection &conn);
    // Whether its AutoVerify setting is on (off without the tables).
    static bool isOn(db::Connection &conn);
    // Its rules; none where it keeps none.
    static AutoVerification read(db::Connection &conn);
    static QList<Rule> rulesFrom(db::Recordset rows);
    static QList<ReferenceInterval> intervalsFrom(db::Recordset rows);
    // By upper-case ItemID.
    static QMap<QString, ExamLimits> examLimitsFrom(db::Recordset rows);

    // The interval of `itemId` that applies to a patient: one naming the
    // patient's sex before one for both, one with an age band before one
    // without. A patient without sex or age has only the intervals naming no
    // sex or no age band.
    std::optional<ReferenceInterval> intervalFor(const QString &itemId, const QString &sex,
                                                 std::optional<int> age) const;

    const QList<Rule> &rules() const { return m_rules; }
    bool hasRulesFor(const QString &itemId) const;

    // The first rule (by RuleID) of the result's exam that holds it.
    std::optional<Hold> holdOf(const Result &result) const;
    Decision decide(const Result &result) const { return {result, holdOf(result)}; }

    // The patient's verified results of `itemId` in requests other than
    // `requestNum`, latest first; none where no delta rule asks for them.
    QList<Earlier> earlierResults(db::Connection &conn, const QString &requestNum, const QString &itemId) const;
    // Decides every saved row with a value of `requestNum`, as the laboratory
    // holds it (Lab_GetResultWithCutOff, with the analyser flags it returns).
    QList<Decision> decideRequest(db::Connection &conn, const QString &requestNum) const;

    // Records the decisions on `requestNum`, asked for by `employeeCode`, in
    // one transaction.
    static void record(db::Connection &conn, const QString &requestNum, const QList<Decision> &decisions,
                       const QString &employeeCode);

private:
    std::optional<Hold> holdBy(const Rule &rule, const Result &result) const;
    std::optional<Hold> referenceHold(const Rule &rule, const Result &result) const;

    QList<Rule> m_rules;
    QList<ReferenceInterval> m_intervals;
    QMap<QString, ExamLimits> m_examLimits;
};

} // namespace tessaly::component
