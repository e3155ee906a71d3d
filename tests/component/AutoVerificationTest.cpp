// The laboratory's autoverification rules as the laboratory of each engine
// keeps them: each kind holds a result on one side of its limit and not on
// the other, says why with the numbers, and the decisions reach the
// laboratory's trail and the request's history.
#include "LaboratoryFixture.h"
#include "component/AutoVerification.h"
#include "component/LaboratorySettings.h"
#include "component/RequestHistory.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "database/Value.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using tessaly::component::AutoVerification;
using tessaly::component::LaboratorySettings;
using tessaly::component::RequestHistory;
using tessaly::db::Value;
using tessaly::testing::LaboratoryFixture;

struct Case
{
    const char *value;
    const char *flag;
    const char *held; // the reason, or nullptr for a clear result
};

class AutoVerificationTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;
    std::unique_ptr<tessaly::db::Connection> m_conn = m_lab.connect();

    // The shipped demo's own rule goes, so each test's rules are the only ones.
    void SetUp() override { m_lab.query(QStringLiteral("DELETE FROM tbLabAutoVerifyRule")); }

    void addRule(const QString &columns, const QList<Value> &values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        m_lab.query(QStringLiteral("INSERT INTO tbLabAutoVerifyRule (RuleID, ItemID, RuleKind, %1) VALUES (%2)")
                        .arg(columns, marks.join(QStringLiteral(", "))),
                    values);
    }

    AutoVerification::Result result(const char *value, const char *flag = "") const
    {
        AutoVerification::Result r;
        r.rowNumber = 1;
        r.itemId = QStringLiteral("GLU");
        r.examName = QStringLiteral("Glucose");
        r.value = QString::fromUtf8(value);
        r.analyserFlag = QString::fromUtf8(flag);
        r.date = QDateTime(QDate(2027, 1, 4), QTime(9, 0));
        return r;
    }

    void expectCases(const AutoVerification &rules, const QList<Case> &cases,
                     const std::function<void(AutoVerification::Result &)> &more = {})
    {
        for (const Case &c : cases) {
            AutoVerification::Result r = result(c.value, c.flag);
            if (more)
                more(r);
            const std::optional<AutoVerification::Hold> hold = rules.holdOf(r);
            if (c.held == nullptr) {
                EXPECT_FALSE(hold.has_value()) << c.value << " held: " << (hold ? hold->reason.toStdString() : "");
            } else {
                ASSERT_TRUE(hold.has_value()) << c.value << " " << c.flag;
                EXPECT_EQ(hold->reason.toStdString(), c.held) << c.value;
            }
        }
    }
};

TEST_F(AutoVerificationTest, AValidityRangeHoldsOnlyWhatLiesOutsideIt)
{
    addRule(QStringLiteral("LimitKind, LowLimit, HighLimit"),
            {Value(4), Value("GLU"), Value("LIMIT"), Value("VALIDITY"), Value(0.5), Value(1000.0)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    ASSERT_EQ(rules.rules().size(), 1);
    expectCases(rules, {{"0.5", "", nullptr},
                        {"0.49", "", "held: validity range, 0.49 below 0.5"},
                        {"1000.00", "", nullptr},
                        {"1000.01", "", "held: validity range, 1000.01 above 1000"},
                        {"<0.5", "", "held: validity range, \"<0.5\" does not read as a number"}});
    EXPECT_EQ(rules.holdOf(result("1000.01"))->ruleId, 4);
}

TEST_F(AutoVerificationTest, ACriticalLimitIsItselfCritical)
{
    // Only a high limit: nothing low is critical.
    addRule(QStringLiteral("LimitKind, LowLimit, HighLimit"),
            {Value(2), Value("GLU"), Value("LIMIT"), Value("CRITICAL"), Value(2.5), Value(25.0)});
    addRule(QStringLiteral("LimitKind, HighLimit"),
            {Value(3), Value("K"), Value("LIMIT"), Value("CRITICAL"), Value(6.5)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    expectCases(rules, {{"2.5", "", "held: critical range, 2.5 at or below 2.5"},
                        {"2.51", "", nullptr},
                        {"24.99", "", nullptr},
                        {"25.0", "", "held: critical range, 25.0 at or above 25"}});
    expectCases(rules, {{"6.49", "", nullptr}, {"6.5", "", "held: critical range, 6.5 at or above 6.5"},
                        {"-3", "", nullptr}},
                [](AutoVerification::Result &r) { r.itemId = QStringLiteral(" k "); });
}

TEST_F(AutoVerificationTest, ListedAnalyserFlagsHoldAndOthersDoNot)
{
    addRule(QStringLiteral("Flags"), {Value(1), Value("GLU"), Value("FLAG"), Value(" HH, ll ,A,")});
    expectCases(AutoVerification::read(*m_conn), {{"30", "HH", "held: analyser flag HH"},
                                                  {"1.1", " ll", "held: analyser flag LL"},
                                                  {"5", "a", "held: analyser flag A"},
                                                  {"30", "H", nullptr},
                                                  {"5", "AA", nullptr},
                                                  {"5", "", nullptr}});
}

TEST_F(AutoVerificationTest, ASpecimenIndexHoldsAboveItsLimitWhenTheRowCarriesIt)
{
    addRule(QStringLiteral("SpecimenIndex, HighLimit"),
            {Value(1), Value("GLU"), Value("INDEX"), Value("haemolysis"), Value(100.0)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    struct IndexCase
    {
        const char *index;
        double level;
        const char *held;
    };
    for (const IndexCase &c : {IndexCase{"HAEMOLYSIS", 100, nullptr},
                               IndexCase{"HAEMOLYSIS", 101, "held: haemolysis index 101 above 100"},
                               IndexCase{"LIPAEMIA", 400, nullptr}, IndexCase{nullptr, 0, nullptr}}) {
        AutoVerification::Result r = result("5.2");
        if (c.index)
            r.indices.insert(QString::fromLatin1(c.index), c.level);
        const std::optional<AutoVerification::Hold> hold = rules.holdOf(r);
        EXPECT_EQ(hold.has_value(), c.held != nullptr) << (c.index ? c.index : "none") << c.level;
        if (hold && c.held)
            EXPECT_EQ(hold->reason.toStdString(), c.held);
    }
}

TEST_F(AutoVerificationTest, ADeltaCheckComparesTheLatestVerifiedResultWithinItsDays)
{
    addRule(QStringLiteral("DeltaDays, DeltaPercent"), {Value(1), Value("GLU"), Value("DELTA"), Value(7), Value(20)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    const QDateTime today(QDate(2027, 1, 4), QTime(9, 0));
    const auto earlier = [&](const char *value, int daysBefore) {
        return [=](AutoVerification::Result &r) {
            r.earlier = {{QStringLiteral("9001"), QString::fromLatin1(value), today.addDays(-daysBefore)}};
        };
    };
    expectCases(rules, {{"12.00", "", nullptr},
                        {"12.01", "", "held: delta check, 12.01 against 10.00 on 2026-12-28, change 20.1 % over 20 %"},
                        {"8.00", "", nullptr},
                        {"7.99", "", "held: delta check, 7.99 against 10.00 on 2026-12-28, change 20.1 % over 20 %"}},
                earlier("10.00", 7));
    // Eight days back is outside the rule's week; a later result is no earlier one.
    expectCases(rules, {{"30", "", nullptr}}, earlier("10.00", 8));
    expectCases(rules, {{"30", "", nullptr}}, earlier("10.00", -1));
    expectCases(rules, {{"12.40", "", "held: delta check, 12.40 against 8.40 on 2027-01-02, change 48 % over 20 %"},
                        {"0", "", nullptr}},
                [&](AutoVerification::Result &r) {
                    // The latest comes first; the older one is not compared.
                    r.earlier = {{QStringLiteral("9002"), QString::fromLatin1(r.value == QLatin1String("0") ? "0" : "8.40"), today.addDays(-2)},
                                 {QStringLiteral("9001"), QStringLiteral("12.40"), today.addDays(-3)}};
                });
    expectCases(rules, {{"0.5", "", "held: delta check, 0.5 against 0 on 2027-01-03, change from 0"}}, earlier("0", 1));
}

TEST_F(AutoVerificationTest, AnAbsoluteDeltaHoldsAChangeOverItsAmount)
{
    addRule(QStringLiteral("DeltaDays, DeltaAbsolute"), {Value(1), Value("GLU"), Value("DELTA"), Value(30), Value(3.0)});
    const QDateTime today(QDate(2027, 1, 4), QTime(9, 0));
    expectCases(AutoVerification::read(*m_conn),
                {{"11.40", "", nullptr},
                 {"11.41", "", "held: delta check, 11.41 against 8.40 on 2026-12-05, change 3.01 over 3"},
                 {"5.40", "", nullptr},
                 {"n/a", "", "held: delta check, n/a against 8.40 on 2026-12-05 do not compare as numbers"}},
                [&](AutoVerification::Result &r) {
                    r.earlier = {{QStringLiteral("9001"), QStringLiteral("8.40"), today.addDays(-30)}};
                });
}

// The demo's 24020 (12.40 today) against the patient's verified 24021 (8.40
// two days earlier, by its own row): held by the demo's delta rule, which the
// test puts back. The decisions reach the trail and the history.
TEST_F(AutoVerificationTest, TheLaboratoryFindsThePatientsEarlierResultAndRecordsEachDecision)
{
    addRule(QStringLiteral("DeltaDays, DeltaPercent"), {Value(1), Value("AHBS"), Value("DELTA"), Value(7), Value(20)});
    addRule(QStringLiteral("LimitKind, HighLimit"), {Value(2), Value("HBSAG"), Value("LIMIT"), Value("VALIDITY"), Value(500.0)});
    const QDateTime earlierDate = m_lab.query(QStringLiteral("SELECT DateSubmitted FROM tbLabResultCutOff "
                                                             "WHERE RequestNum = '24021'"))
                                      .field(0)
                                      .toDateTime();
    const AutoVerification rules = AutoVerification::read(*m_conn);
    const QList<AutoVerification::Decision> decisions = rules.decideRequest(*m_conn, QStringLiteral("24020"));
    ASSERT_EQ(decisions.size(), 1);
    ASSERT_TRUE(decisions.at(0).held());
    EXPECT_EQ(decisions.at(0).hold->ruleId, 1);
    EXPECT_EQ(decisions.at(0).hold->reason,
              QStringLiteral("held: delta check, 12.40 against 8.40 on %1, change 48 % over 20 %")
                  .arg(earlierDate.date().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_EQ(decisions.at(0).described(), QStringLiteral("Anti-HBs (row 1)"));

    // 24002 (HBsAg 0.42, Anti-HCV 0.08): no rule holds either; another
    // patient's verified Anti-HBs is never compared.
    const QList<AutoVerification::Decision> clear = rules.decideRequest(*m_conn, QStringLiteral("24002"));
    ASSERT_EQ(clear.size(), 2);
    EXPECT_FALSE(clear.at(0).held());
    EXPECT_FALSE(clear.at(1).held());
    EXPECT_TRUE(rules.earlierResults(*m_conn, QStringLiteral("24003"), QStringLiteral("AHBS")).isEmpty());

    m_lab.query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = 'Y' WHERE SettingName = 'AutoVerify'"));
    AutoVerification::record(*m_conn, QStringLiteral("24020"), decisions, QStringLiteral("MT01"));
    AutoVerification::record(*m_conn, QStringLiteral("24002"), clear, QStringLiteral("MT01"));
    const tessaly::db::Recordset held =
        m_lab.query(QStringLiteral("SELECT Decision, RuleID, EmployeeCode, PatientValue FROM tbLabAutoVerifyDecision "
                                   "WHERE RequestNum = '24020'"));
    ASSERT_EQ(held.recordCount(), 1);
    EXPECT_EQ(held.field(0).toText(), QStringLiteral("HELD"));
    EXPECT_EQ(held.field(1).toInteger(), 1);
    EXPECT_EQ(held.field(2).toText(), QStringLiteral("MT01"));
    EXPECT_EQ(held.field(3).toText(), QStringLiteral("12.40"));

    const QString history = RequestHistory::read(*m_conn, QStringLiteral("24020")).lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(history.contains(QStringLiteral("row 1 Anti-HBs 12.40 held by rule 1 (asked by MT01 (ANA REYES, RMT)): "
                                                "held: delta check, 12.40 against 8.40")))
        << history.toStdString();
    const QString released = RequestHistory::read(*m_conn, QStringLiteral("24002")).lines().join(QLatin1Char('\n'));
    EXPECT_EQ(released.count(QStringLiteral("released by rule (asked by MT01")), 2) << released.toStdString();
}

// The laboratory keeps the release by rule itself, whichever program
// records it: a plain insert of a release is refused with autoverification
// off, and by the employee who saved the results (24002: MT001) with the
// four-eyes rule on; a hold is always recorded.
TEST_F(AutoVerificationTest, TheLaboratoryRefusesAReleaseByRuleItDoesNotAllow)
{
    struct ReleaseCase
    {
        const char *autoVerify;
        const char *fourEyes;
        const char *decision;
        const char *employee;
        bool stored;
    };
    int stored = 0;
    for (const ReleaseCase &c : {ReleaseCase{"N", "N", "RELEASED", "MT01", false},
                                 ReleaseCase{"N", "N", "HELD", "MT01", true},
                                 ReleaseCase{"Y", "N", "RELEASED", "MT001", true},
                                 ReleaseCase{"Y", "Y", "RELEASED", " mt001 ", false},
                                 ReleaseCase{"Y", "Y", "HELD", "MT001", true},
                                 ReleaseCase{"Y", "Y", "RELEASED", "MT01", true}}) {
        m_lab.query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = ? WHERE SettingName = 'AutoVerify'"),
                    {Value(c.autoVerify)});
        m_lab.query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = ? WHERE SettingName = 'FourEyesRule'"),
                    {Value(c.fourEyes)});
        bool refused = false;
        try {
            m_lab.query(QStringLiteral("INSERT INTO tbLabAutoVerifyDecision (RequestNum, RowNumber, Decision, "
                                       "EmployeeCode) VALUES ('24002', 1, ?, ?)"),
                        {Value(c.decision), Value(c.employee)});
        } catch (const std::exception &) {
            refused = true;
        }
        stored += c.stored ? 1 : 0;
        EXPECT_EQ(refused, !c.stored) << c.autoVerify << c.fourEyes << c.decision << c.employee;
        EXPECT_EQ(m_lab.query(QStringLiteral("SELECT count(*) FROM tbLabAutoVerifyDecision")).field(0).toInteger(),
                  stored);
    }
}

TEST_F(AutoVerificationTest, AutoVerifyIsALaboratorySettingOffUntilSwitchedOn)
{
    EXPECT_FALSE(AutoVerification::isOn(*m_conn));
    EXPECT_EQ(LaboratorySettings::read(*m_conn, QStringLiteral("autoverify")), QStringLiteral("off"));
    LaboratorySettings::write(*m_conn, QStringLiteral("AutoVerify"), QStringLiteral("on"));
    EXPECT_TRUE(AutoVerification::isOn(*m_conn));
    EXPECT_EQ(m_lab.query(QStringLiteral("SELECT SettingValue FROM tbLabSetting WHERE SettingName = 'AutoVerify'"))
                  .field(0)
                  .toText(),
              QStringLiteral("Y"));
    LaboratorySettings::write(*m_conn, QStringLiteral("AutoVerify"), QStringLiteral("off"));
    EXPECT_FALSE(AutoVerification::isOn(*m_conn));
}

} // namespace
