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
#include <optional>
#include <string>
#include <memory>

namespace {

using tessaly::component::AutoVerification;
using tessaly::component::LaboratorySettings;
using tessaly::component::RequestHistory;
using tessaly::db::Value;
using tessaly::testing::LaboratoryFixture;

// One row of a table for expectCases. The text in held is compared whole, so the wording, the
// order of the numbers and their decimals in a reason are all part of what these tests fix.
struct Case
{
    const char *value;
    const char *flag;
    const char *held; // the reason, or nullptr for a clear result
};

// The tests write rules and limits as plain SQL through m_lab, load them with
// AutoVerification::read over m_conn, and then ask either holdOf about a result built in memory or
// decideRequest about a request's saved rows. GoogleTest builds a new fixture object for each
// test, so a rule added in one does not reach the next through these members.
class AutoVerificationTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;
    // Must stay declared after m_lab: its initializer calls m_lab.connect(), and members are
    // destroyed in reverse order, so the connection goes before the laboratory it was opened on.
    std::unique_ptr<tessaly::db::Connection> m_conn = m_lab.connect();

    // The shipped demo's own rule goes, so each test's rules are the only ones.
    // So do its reference intervals.
    void SetUp() override
    {
        m_lab.query(QStringLiteral("DELETE FROM tbLabAutoVerifyRule"));
        m_lab.query(QStringLiteral("DELETE FROM tbLabReferenceInterval"));
    }

    // An empty sex stands for everyone, and a missing age is stored as NULL, an open end of the
    // band. For example from nullopt to 18 is reported as "under 18 y", and from 18 to nullopt as
    // "18 y and over".
    void addInterval(const char *itemId, const char *sex, std::optional<int> from, std::optional<int> to, double low,
                     double high)
    {
        const auto age = [](std::optional<int> years) { return years ? Value(*years) : Value::null(); };
        m_lab.query(QStringLiteral("INSERT INTO tbLabReferenceInterval "
                                   "(ItemID, Sex, AgeFromYears, AgeToYears, Low, High) VALUES (?, ?, ?, ?, ?, ?)"),
                    {Value(itemId), Value(sex), age(from), age(to), Value(low), Value(high)});
    }

    // The values must begin with RuleID, ItemID and RuleKind, followed by one value for each name
    // in columns, in the same order. The names go into the statement as text while the values are
    // bound, so columns takes only literal column names. A column left out gets the table's
    // default, which is how a rule without limits of its own is made.
    void addRule(const QString &columns, const QList<Value> &values)
    {
        // One question mark per value: "LimitKind, LowLimit, HighLimit" comes with six values,
        // three fixed and three named, and so gives six marks.
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        m_lab.query(QStringLiteral("INSERT INTO tbLabAutoVerifyRule (RuleID, ItemID, RuleKind, %1) VALUES (%2)")
                        .arg(columns, marks.join(QStringLiteral(", "))),
                    values);
    }

    // A glucose result with only what each rule kind shares. Sex, age, specimen indices and
    // earlier results are not set here; a test that needs them fills them in afterwards. The fixed
    // date matters to the delta checks, which count their days back from 2027-01-04.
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

    // The callback more runs after value and flag are set and before the rules are asked, so it
    // can replace the item, add earlier results, or choose them by the value of the row at hand.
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
                // An assertion rather than an expectation, because the next line reads through
                // hold. It leaves only this helper: the remaining rows of the list go unchecked,
                // but the calling test continues with its next statement.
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
    // holdOf is given no connection, so the rules have to be in the table before this read. A test
    // that adds a rule later reads again.
    const AutoVerification rules = AutoVerification::read(*m_conn);
    ASSERT_EQ(rules.rules().size(), 1);
    // Both limits belong to the valid range: 0.5 and 1000.00 pass, 0.49 and 1000.01 do not. The
    // reason quotes the value as it was written but the limit in its shortest form, 1000 and not
    // 1000.00. A text that is no plain number is held, since it cannot be shown to lie inside.
    expectCases(rules, {{"0.5", "", nullptr},
                        {"0.49", "", "held: validity range, 0.49 below 0.5"},
                        {"1000.00", "", nullptr},
                        {"1000.01", "", "held: validity range, 1000.01 above 1000"},
                        {"<0.5", "", "held: validity range, \"<0.5\" does not read as a number"}});
    // The hold carries the RuleID of the table row, 4 here, and not the rule's position in the
    // loaded list, which has a single entry.
    EXPECT_EQ(rules.holdOf(result("1000.01"))->ruleId, 4);
}

TEST_F(AutoVerificationTest, ACriticalLimitIsItselfCritical)
{
    // Only a high limit: nothing low is critical.
    addRule(QStringLiteral("LimitKind, LowLimit, HighLimit"),
            {Value(2), Value("GLU"), Value("LIMIT"), Value("CRITICAL"), Value(2.5), Value(25.0)});
    // K's rule leaves LowLimit out, so its low side holds nothing and the -3 further down is
    // clear.
    addRule(QStringLiteral("LimitKind, HighLimit"),
            {Value(3), Value("K"), Value("LIMIT"), Value("CRITICAL"), Value(6.5)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    // Critical limits written in the rule are inclusive, the opposite of a validity range: 2.5 and
    // 25.0 are held, and the reason says "at or below" and "at or above" to show it.
    expectCases(rules, {{"2.5", "", "held: critical range, 2.5 at or below 2.5"},
                        {"2.51", "", nullptr},
                        {"24.99", "", nullptr},
                        {"25.0", "", "held: critical range, 25.0 at or above 25"}});
    // The item is matched without regard to case or surrounding blanks, so " k " finds the rule
    // for K. It also leaves the glucose rule behind: by that one -3 would be held as at or below
    // 2.5, yet here it is clear.
    expectCases(rules, {{"6.49", "", nullptr}, {"6.5", "", "held: critical range, 6.5 at or above 6.5"},
                        {"-3", "", nullptr}},
                [](AutoVerification::Result &r) { r.itemId = QStringLiteral(" k "); });
}

// The patient's interval by sex and age band (from up to, not including,
// to); a value on either limit lies inside; a patient without sex or age
// has only the intervals that name neither.
TEST_F(AutoVerificationTest, AReferenceRuleHoldsAValueOutsideThePatientsInterval)
{
    // The rule names no limits; they come from the intervals below, and which one applies depends
    // on the patient.
    addRule(QStringLiteral("LimitKind"), {Value(5), Value("GLU"), Value("LIMIT"), Value("REFERENCE")});
    // The intervals overlap on purpose of the choice between them. A woman of 40 fits both this
    // general one and the band for women from 18 to 65; 6.10 is held because the narrower 4.0 to
    // 6.0 decides, although 3.0 to 8.0 would contain it.
    addInterval("GLU", "", std::nullopt, std::nullopt, 3.0, 8.0);
    addInterval("GLU", "", std::nullopt, 18, 3.3, 5.6);
    addInterval("GLU", "F", 18, 65, 4.0, 6.0);
    addInterval("GLU", "M", 18, std::nullopt, 3.9, 6.4);
    const AutoVerification rules = AutoVerification::read(*m_conn);
    // Case has no room for the patient, so this table has its own row type. An age of nullopt
    // means the age is not known, which is different from 0.
    struct ReferenceCase
    {
        const char *sex;
        std::optional<int> age;
        const char *value;
        const char *held;
    };
    // The limit is printed with as many decimals as the value has: 6.10 is "above 6.00", 6.1 is
    // "above 6.0". Ages 64 and 65 show the open upper end of a band, since 3.9 is below 4.0 for
    // the first and measured against 3.0 for the second. A woman of unknown age gets neither the
    // band for women nor the one under 18, so 7.9 passes.
    const QList<ReferenceCase> cases = {
        {"F", 40, "6.10", "held: reference interval, 6.10 above 6.00 (F, 18\u201365 y)"},
        {"F", 40, "6.00", nullptr},
        {"F", 40, "4.00", nullptr},
        {"F", 40, "3.99", "held: reference interval, 3.99 below 4.00 (F, 18\u201365 y)"},
        {"F", 18, "6.1", "held: reference interval, 6.1 above 6.0 (F, 18\u201365 y)"},
        {"F", 17, "5.7", "held: reference interval, 5.7 above 5.6 (under 18 y)"},
        {"F", 17, "5.6", nullptr},
        {"F", 64, "3.9", "held: reference interval, 3.9 below 4.0 (F, 18\u201365 y)"},
        {"F", 65, "3.9", nullptr}, // no band for women from 65: the interval for everyone
        {"F", 65, "8.1", "held: reference interval, 8.1 above 8.0"},
        {" m ", 80, "6.5", "held: reference interval, 6.5 above 6.4 (M, 18 y and over)"},
        {"M", 80, "6.4", nullptr},
        {"", 40, "7.9", nullptr},
        {"", 40, "8.01", "held: reference interval, 8.01 above 8.00"},
        {"", 10, "5.7", "held: reference interval, 5.7 above 5.6 (under 18 y)"},
        {"F", std::nullopt, "7.9", nullptr},
        {"F", std::nullopt, "2.9", "held: reference interval, 2.9 below 3.0"},
        {"F", 40, "HIGH", "held: reference interval, \"HIGH\" does not read as a number"},
    };
    for (const ReferenceCase &c : cases) {
        AutoVerification::Result r = result(c.value);
        r.sex = QString::fromUtf8(c.sex);
        r.age = c.age;
        const std::optional<AutoVerification::Hold> hold = rules.holdOf(r);
        // Names the patient as well as the value in a failure, because values such as 3.9, 5.7 and
        // 7.9 occur for more than one patient with different outcomes.
        const std::string who = std::string(c.sex) + " " + (c.age ? std::to_string(*c.age) : "no age") + " " + c.value;
        if (c.held == nullptr) {
            EXPECT_FALSE(hold.has_value()) << who << " held: " << (hold ? hold->reason.toStdString() : "");
        } else {
            ASSERT_TRUE(hold.has_value()) << who;
            // Compared as QString, decoded from UTF-8, because the age band in the reason is
            // written with an en dash.
            EXPECT_EQ(hold->reason, QString::fromUtf8(c.held)) << who;
            EXPECT_EQ(hold->ruleId, 5);
        }
    }
    // An exam without intervals holds nothing by a reference rule.
    AutoVerification::Result other = result("999");
    other.itemId = QStringLiteral("K");
    // Without a rule for K a clear result would only show that no rule applied. With rule 6 in
    // place the missing interval is the cause. The rules loaded above do not include it, hence the
    // second read in the next line.
    addRule(QStringLiteral("LimitKind"), {Value(6), Value("K"), Value("LIMIT"), Value("REFERENCE")});
    EXPECT_FALSE(AutoVerification::read(*m_conn).holdOf(other).has_value());
}

// A critical rule without limits of its own holds by the exam's critical
// limits (tbLabExamLimit), on which a value is not critical.
TEST_F(AutoVerificationTest, ACriticalRuleWithoutLimitsTakesTheExamsCriticalLimits)
{
    // These limits belong to the exam and not to a rule. Only GLU gets them; K is left without,
    // for the last check of this test.
    m_lab.query(
        QStringLiteral("INSERT INTO tbLabExamLimit (ItemID, CriticalLow, CriticalHigh) VALUES ('GLU', 2.5, 25)"));
    addRule(QStringLiteral("LimitKind"), {Value(7), Value("GLU"), Value("LIMIT"), Value("CRITICAL")});
    addRule(QStringLiteral("LimitKind"), {Value(8), Value("K"), Value("LIMIT"), Value("CRITICAL")});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    // Limits taken from the exam are exclusive: 2.5 is clear here and the reason says "below",
    // whereas the same 2.5 written into the rule itself holds a value that equals it. Anyone
    // merging the two paths has to keep this difference. A word such as REACTIVE is held, as it
    // cannot be compared with either limit.
    expectCases(rules, {{"2.49", "", "held: critical range, 2.49 below 2.5"},
                        {"2.5", "", nullptr},
                        {"25.0", "", nullptr},
                        {"25.01", "", "held: critical range, 25.01 above 25"},
                        {"REACTIVE", "", "held: critical range, \"REACTIVE\" does not read as a number"}});
    // K has no critical limits in the laboratory: its rule holds nothing.
    expectCases(rules, {{"99", "", nullptr}}, [](AutoVerification::Result &r) { r.itemId = QStringLiteral("K"); });
}

// 24008: a TSH of 98.50 of PEÑA, MARÍA JOSÉ (F, an adult at the request
// date); her sex and age come from the laboratory's patient data.
TEST_F(AutoVerificationTest, TheLaboratorysPatientDataChoosesTheInterval)
{
    // The rule has no limits and the test inserts none for TSH, so the 50 in the expected reason
    // comes from the exam limits already in the laboratory.
    addRule(QStringLiteral("LimitKind"), {Value(1), Value("TSH"), Value("LIMIT"), Value("CRITICAL")});
    // decideRequest gets only the request number and collects the saved rows and the patient's
    // data itself, unlike holdOf, which judges the result it is handed.
    const QList<AutoVerification::Decision> critical =
        AutoVerification::read(*m_conn).decideRequest(*m_conn, QStringLiteral("24008"));
    ASSERT_EQ(critical.size(), 1);
    ASSERT_TRUE(critical.at(0).held());
    EXPECT_EQ(critical.at(0).hold->reason, QStringLiteral("held: critical range, 98.50 above 50"));

    // The critical rule would still hold 98.50, and a decision carries a single hold, so it has to
    // go before the reference rule can be seen at work.
    m_lab.query(QStringLiteral("DELETE FROM tbLabAutoVerifyRule"));
    addRule(QStringLiteral("LimitKind"), {Value(2), Value("TSH"), Value("LIMIT"), Value("REFERENCE")});
    // Each interval would give a different answer for 98.50, so the reason proves which one was
    // chosen: this general one would clear it, the one for men would say above 4.94, the one for
    // girls above 6.00, and the one for adult women says above 4.50.
    addInterval("TSH", "", std::nullopt, std::nullopt, 0.1, 200.0);
    addInterval("TSH", "M", 18, std::nullopt, 0.35, 4.94);
    addInterval("TSH", "F", std::nullopt, 18, 0.70, 6.00);
    addInterval("TSH", "F", 18, std::nullopt, 0.40, 4.50);
    const QList<AutoVerification::Decision> reference =
        AutoVerification::read(*m_conn).decideRequest(*m_conn, QStringLiteral("24008"));
    ASSERT_EQ(reference.size(), 1);
    ASSERT_TRUE(reference.at(0).held());
    EXPECT_EQ(reference.at(0).hold->reason,
              QString::fromUtf8("held: reference interval, 98.50 above 4.50 (F, 18 y and over)"));
    EXPECT_EQ(reference.at(0).hold->ruleId, 2);
}

TEST_F(AutoVerificationTest, ListedAnalyserFlagsHoldAndOthersDoNot)
{
    // The list is split at commas and its entries are compared trimmed and without regard to case.
    // The empty entry after the last comma must not match a result without a flag, which the final
    // row checks.
    addRule(QStringLiteral("Flags"), {Value(1), Value("GLU"), Value("FLAG"), Value(" HH, ll ,A,")});
    // A flag has to match a whole entry: H is not HH and AA is not A. The value plays no part, as
    // 30 is held with HH and clear with H. The reason gives the flag trimmed and in capitals, so "
    // ll" becomes LL.
    expectCases(AutoVerification::read(*m_conn), {{"30", "HH", "held: analyser flag HH"},
                                                  {"1.1", " ll", "held: analyser flag LL"},
                                                  {"5", "a", "held: analyser flag A"},
                                                  {"30", "H", nullptr},
                                                  {"5", "AA", nullptr},
                                                  {"5", "", nullptr}});
}

TEST_F(AutoVerificationTest, ASpecimenIndexHoldsAboveItsLimitWhenTheRowCarriesIt)
{
    // The rule writes the index in small letters and the rows carry it in capitals; the two still
    // have to meet.
    addRule(QStringLiteral("SpecimenIndex, HighLimit"),
            {Value(1), Value("GLU"), Value("INDEX"), Value("haemolysis"), Value(100.0)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    // A null index means the row carries no index at all, and then nothing is held: a missing
    // measurement is not treated as a high one. An index of another name, 400 for LIPAEMIA, is
    // ignored by this rule too, and 100 on the limit is clear.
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
        // Presence is compared first and the text only when there is both a hold and an expected
        // reason, so a missing hold is reported as a failure and never read through.
        EXPECT_EQ(hold.has_value(), c.held != nullptr) << (c.index ? c.index : "none") << c.level;
        if (hold && c.held)
            EXPECT_EQ(hold->reason.toStdString(), c.held);
    }
}

TEST_F(AutoVerificationTest, ADeltaCheckComparesTheLatestVerifiedResultWithinItsDays)
{
    // Seven days and 20 percent. The change is measured relative to the earlier value and in both
    // directions.
    addRule(QStringLiteral("DeltaDays, DeltaPercent"), {Value(1), Value("GLU"), Value("DELTA"), Value(7), Value(20)});
    const AutoVerification rules = AutoVerification::read(*m_conn);
    const QDateTime today(QDate(2027, 1, 4), QTime(9, 0));
    // Builds the callback that gives a result one earlier verified value. The inner lambda copies
    // what it uses because it is called after this one has returned, when value and daysBefore no
    // longer exist as parameters. A negative daysBefore puts the "earlier" result after the new
    // one.
    const auto earlier = [&](const char *value, int daysBefore) {
        return [=](AutoVerification::Result &r) {
            r.earlier = {{QStringLiteral("9001"), QString::fromLatin1(value), today.addDays(-daysBefore)}};
        };
    };
    // Against 10.00 a change to 12.00 or 8.00 is exactly 20 % and passes; 12.01 and 7.99 are 20.1
    // % and are held. The comparison is seven days old, so the last day of the period still
    // counts.
    expectCases(rules, {{"12.00", "", nullptr},
                        {"12.01", "", "held: delta check, 12.01 against 10.00 on 2026-12-28, change 20.1 % over 20 %"},
                        {"8.00", "", nullptr},
                        {"7.99", "", "held: delta check, 7.99 against 10.00 on 2026-12-28, change 20.1 % over 20 %"}},
                earlier("10.00", 7));
    // Eight days back is outside the rule's week; a later result is no earlier one.
    expectCases(rules, {{"30", "", nullptr}}, earlier("10.00", 8));
    expectCases(rules, {{"30", "", nullptr}}, earlier("10.00", -1));
    // From 8.40 to 12.40 is 4.00 / 8.40, or 47.6 %, printed as 48 %. The older 12.40 equals the
    // new value and would show no change, so the hold proves that the latest one was used. For the
    // value 0 the latest is 0 as well: no change, hence clear, even though no percentage of 0 can
    // be formed.
    expectCases(rules, {{"12.40", "", "held: delta check, 12.40 against 8.40 on 2027-01-02, change 48 % over 20 %"},
                        {"0", "", nullptr}},
                [&](AutoVerification::Result &r) {
                    // The latest comes first; the older one is not compared.
                    r.earlier = {{QStringLiteral("9002"), QString::fromLatin1(r.value == QLatin1String("0") ? "0" : "8.40"), today.addDays(-2)},
                                 {QStringLiteral("9001"), QStringLiteral("12.40"), today.addDays(-3)}};
                });
    // A change from 0 has no percentage, so it is held with a reason of its own that names no
    // figure and no limit.
    expectCases(rules, {{"0.5", "", "held: delta check, 0.5 against 0 on 2027-01-03, change from 0"}}, earlier("0", 1));
}

TEST_F(AutoVerificationTest, AnAbsoluteDeltaHoldsAChangeOverItsAmount)
{
    // The amount is in the unit of the result and no percentage is set: 8.40 to 11.40 is more than
    // a third but exactly 3, and passes.
    addRule(QStringLiteral("DeltaDays, DeltaAbsolute"), {Value(1), Value("GLU"), Value("DELTA"), Value(30), Value(3.0)});
    const QDateTime today(QDate(2027, 1, 4), QTime(9, 0));
    // Both directions allow a change of exactly 3, and the result 30 days back, on 2026-12-05,
    // still counts. A value that is no number cannot be compared and is held rather than let
    // through.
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
    // Gives HBsAg a rule that applies but does not hold: the 0.42 of request 24002 lies under 500.
    // Its clear decision therefore comes from a rule that was checked and not from the lack of
    // one.
    addRule(QStringLiteral("LimitKind, HighLimit"), {Value(2), Value("HBSAG"), Value("LIMIT"), Value("VALIDITY"), Value(500.0)});
    // The date is read from the earlier row itself, so the expected reason follows the
    // laboratory's data and needs no fixed day.
    const QDateTime earlierDate = m_lab.query(QStringLiteral("SELECT DateSubmitted FROM tbLabResultCutOff "
                                                             "WHERE RequestNum = '24021'"))
                                      .field(0)
                                      .toDateTime();
    const AutoVerification rules = AutoVerification::read(*m_conn);
    // No earlier result is handed over here; decideRequest has to find the patient's verified one
    // in another request.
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
    // A row that nothing holds gets a decision too, and it is recorded below as a release. The
    // size is asserted because both entries are read next.
    ASSERT_EQ(clear.size(), 2);
    EXPECT_FALSE(clear.at(0).held());
    EXPECT_FALSE(clear.at(1).held());
    EXPECT_TRUE(rules.earlierResults(*m_conn, QStringLiteral("24003"), QStringLiteral("AHBS")).isEmpty());

    // Has to come before the recording: with the setting off the laboratory refuses a release, and
    // both decisions for 24002 are releases.
    m_lab.query(QStringLiteral("UPDATE tbLabSetting SET SettingValue = 'Y' WHERE SettingName = 'AutoVerify'"));
    AutoVerification::record(*m_conn, QStringLiteral("24020"), decisions, QStringLiteral("MT01"));
    AutoVerification::record(*m_conn, QStringLiteral("24002"), clear, QStringLiteral("MT01"));
    const tessaly::db::Recordset held =
        m_lab.query(QStringLiteral("SELECT Decision, RuleID, EmployeeCode, PatientValue FROM tbLabAutoVerifyDecision "
                                   "WHERE RequestNum = '24020'"));
    // One row per decision, keeping the rule, the employee and the value that was judged, 12.40.
    ASSERT_EQ(held.recordCount(), 1);
    EXPECT_EQ(held.field(0).toText(), QStringLiteral("HELD"));
    EXPECT_EQ(held.field(1).toInteger(), 1);
    EXPECT_EQ(held.field(2).toText(), QStringLiteral("MT01"));
    EXPECT_EQ(held.field(3).toText(), QStringLiteral("12.40"));

    // The history turns the employee code kept in the trail into a name with title, so the
    // sentence names the person who asked as well as the rule.
    const QString history = RequestHistory::read(*m_conn, QStringLiteral("24020")).lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(history.contains(QStringLiteral("row 1 Anti-HBs 12.40 held by rule 1 (asked by MT01 (ANA REYES, RMT)): "
                                                "held: delta check, 12.40 against 8.40")))
        << history.toStdString();
    const QString released = RequestHistory::read(*m_conn, QStringLiteral("24002")).lines().join(QLatin1Char('\n'));
    // Two rows were cleared, so two release lines are expected.
    EXPECT_EQ(released.count(QStringLiteral("released by rule (asked by MT01")), 2) << released.toStdString();
}

// The laboratory keeps the release by rule itself, whichever program
// records it: a plain insert of a release is refused with autoverification
// off, and by the employee who saved the results (24002: MT001) with the
// four-eyes rule on; a hold is always recorded.
TEST_F(AutoVerificationTest, TheLaboratoryRefusesAReleaseByRuleItDoesNotAllow)
{
    // Settings, decision and employee of one insert, and whether the laboratory should keep it.
    struct ReleaseCase
    {
        const char *autoVerify;
        const char *fourEyes;
        const char *decision;
        const char *employee;
        bool stored;
    };
    // Running total of the rows that should be in the table: 0, 1, 2, 2, 3, 4 over the six cases.
    // Checking it each time shows that a refused insert left nothing behind. It starts at 0, so
    // the laboratory must begin without decisions.
    int stored = 0;
    // The saver MT001 may release while the four-eyes rule is off and may not once it is on. The
    // code is compared trimmed and without regard to case, so " mt001 " is still the saver, while
    // MT01 is somebody else and may release.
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
            // Any failure of the statement counts as a refusal here. The cases that expect a
            // stored row use the same statement, which shows that it is valid in itself.
            refused = true;
        }
        stored += c.stored ? 1 : 0;
        EXPECT_EQ(refused, !c.stored) << c.autoVerify << c.fourEyes << c.decision << c.employee;
        EXPECT_EQ(m_lab.query(QStringLiteral("SELECT count(*) FROM tbLabAutoVerifyDecision")).field(0).toInteger(),
                  stored);
    }
}

// SetUp does not touch this setting, so the first checks see the state a new laboratory starts
// with. Callers use the words on and off while the table holds Y and N, and a setting's name is
// found whatever its case.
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
