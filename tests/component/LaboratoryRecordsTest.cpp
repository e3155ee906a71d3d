// The laboratory's own settings and what it recorded of a request, read and
// written as the supervisor's commands do, on a real laboratory of each engine.
#include "LaboratoryFixture.h"
#include "component/FourEyesRule.h"
#include "component/LaboratorySettings.h"
#include "component/RequestHistory.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "database/Value.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tessaly::component::FourEyesRule;
using tessaly::component::LaboratorySettings;
using tessaly::component::RequestHistory;
using tessaly::db::Value;
using tessaly::testing::LaboratoryFixture;

// Each test gets a laboratory of its own, so the rows one test deletes, inserts or alters are not
// there for the next. Checks on stored rows go through m_lab, while the code under test works on
// m_conn.
class LaboratoryRecordsTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;
    // Must stay declared after m_lab: members are built in order of declaration and destroyed in
    // reverse, so the laboratory exists when connect() runs and outlives the connection.
    std::unique_ptr<tessaly::db::Connection> m_conn = m_lab.connect();

    // Reads the raw column with plain SQL instead of LaboratorySettings::read, so a test sees the
    // stored letter and not the word made from it. Trimming keeps blanks around the stored text
    // out of the comparison.
    QString storedValue(const QString &name) const
    {
        return m_lab.query(QStringLiteral("SELECT SettingValue FROM tbLabSetting WHERE SettingName = ?"), {Value(name)})
            .field(0)
            .toText()
            .trimmed();
    }
};

TEST_F(LaboratoryRecordsTest, TheFourEyesRuleIsSwitchedOnAndOffAsTheLaboratoryReadsIt)
{
    // The starting state is checked before any write, so the first case below is known to change
    // it.
    EXPECT_EQ(LaboratorySettings::read(*m_conn, QStringLiteral("FourEyesRule")), QStringLiteral("off"));
    struct Case
    {
        const char *name;
        const char *value;
        const char *stored;
        bool ruleOn;
    };
    // The cases go on, off, on, so each write has to turn the row over and one that did nothing
    // would show. Names and values vary in case and blanks: " foureyesrule " with "OFF" must store
    // N in the row FourEyesRule.
    for (const Case &c : {Case{"FourEyesRule", "on", "Y", true}, Case{" foureyesrule ", "OFF", "N", false},
                          Case{"FOUREYESRULE", " On ", "Y", true}}) {
        LaboratorySettings::write(*m_conn, QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        // The row is looked up under its proper spelling whatever the case wrote, so a write that
        // added a second row under the misspelt name would leave this one unchanged.
        EXPECT_EQ(storedValue(QStringLiteral("FourEyesRule")), QString::fromLatin1(c.stored)) << c.name << c.value;
        // The workstation's own check reads what was written.
        EXPECT_EQ(FourEyesRule::read(*m_conn).isOn(), c.ruleOn) << c.name << c.value;
        // The name goes in as the case spells it, so reading has to overlook blanks and capitals
        // just as writing does, and it answers in lower case even after "OFF" or " On ".
        EXPECT_EQ(LaboratorySettings::read(*m_conn, QString::fromLatin1(c.name)),
                  c.ruleOn ? QStringLiteral("on") : QStringLiteral("off"));
    }
}

TEST_F(LaboratoryRecordsTest, AMissingRowIsAddedAndUnknownSettingsOrValuesAreRefusedUnwritten)
{
    // With the row gone, reading has to fall back to off, and the write that follows has to add a
    // row, since there is none to update.
    m_lab.query(QStringLiteral("DELETE FROM tbLabSetting WHERE SettingName = 'FourEyesRule'"));
    EXPECT_EQ(LaboratorySettings::read(*m_conn, QStringLiteral("FourEyesRule")), QStringLiteral("off"));
    LaboratorySettings::write(*m_conn, QStringLiteral("FourEyesRule"), QStringLiteral("on"));
    EXPECT_EQ(storedValue(QStringLiteral("FourEyesRule")), QStringLiteral("Y"));

    // Each case gives a part of the message, not the whole. "Y" is refused although it is the
    // stored form of on: callers speak only in on and off. An empty name and an empty value are
    // refused like any other unknown one.
    for (const auto &[name, value, says] :
         {std::tuple{"FourEyes", "on", "no setting \"FourEyes\". Its settings are: FourEyesRule, AutoVerify."},
          std::tuple{"FourEyesRule", "Y", "switched on or off, not \"Y\""},
          std::tuple{"FourEyesRule", "", "switched on or off, not \"\""},
          std::tuple{"", "off", "no setting \"\""}}) {
        try {
            LaboratorySettings::write(*m_conn, QString::fromLatin1(name), QString::fromLatin1(value));
            // Reached only when write() returns normally, which means the refusal did not come.
            ADD_FAILURE() << "accepted " << name << " " << value;
        } catch (const LaboratorySettings::Refused &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(says))) << e.message().toStdString();
        }
        // The Y written before the loop must still stand after each refusal, so the checks have to
        // come before the row is touched.
        EXPECT_EQ(storedValue(QStringLiteral("FourEyesRule")), QStringLiteral("Y")) << "nothing written";
    }
}

// The demo's 24003 was saved by MT002 and verified; the test adds, at times
// of its own after that verification, a refusal, a correction that clears
// the verification and a re-verification.
TEST_F(LaboratoryRecordsTest, TheHistoryListsVerificationsRefusalsAndAmendmentsInTimeOrder)
{
    // The other times are counted from the demo's own verification, so the expected order holds
    // whatever date the demo data carries.
    const QDateTime verified = m_lab.query(QStringLiteral("SELECT DateVerified FROM tbLabResultVerification "
                                                          "WHERE RequestNum = '24003'"))
                                   .field(0)
                                   .toDateTime();
    // An invalid date would make the offsets below invalid too, so the test stops here.
    ASSERT_TRUE(verified.isValid());
    // Entered out of time order, so that only the sort puts them right.
    m_lab.query(QStringLiteral("INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, "
                               "DateVerified) VALUES ('24003', 'SUP01', '', ?)"),
                {Value(verified.addSecs(300))});
    // Goes in second but belongs 60 seconds after the first verification, ahead of the row just
    // inserted at 300 seconds.
    m_lab.query(QStringLiteral("INSERT INTO tbLabVerificationRefusal (RequestNum, EmployeeCode, SupervisorId, SavedBy, "
                               "DateRefused) VALUES ('24003', 'MT002', '', 'MT002', ?)"),
                {Value(verified.addSecs(60))});
    // WasVerified is 1, which is what makes the history say that this change cleared the
    // verification and call the request amended.
    m_lab.query(QStringLiteral("INSERT INTO tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, "
                               "ExamName, OldValue, NewValue, OldResult, NewResult, EmployeeCode, WasVerified, "
                               "DateChanged) VALUES ('24003', 1, 'CHANGED', 'HBSAG', 'HBSAG', 'HBsAg', '0.35', '1.35', "
                               "'NON-REACTIVE', 'REACTIVE', 'MT001', 1, ?)"),
                {Value(verified.addSecs(120))});

    // Times are compared as text to the second, the form in which the history prints them.
    const QString at = verified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto later = [&](int seconds) {
        return verified.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QStringList lines = RequestHistory::read(*m_conn, QStringLiteral("24003")).lines();
    // The first line sums up and the events follow by time: 0, 60, 120 and 300 seconds, though the
    // added rows went in as 300, 60, 120. A change takes two lines, the second indented and
    // without a time. The last verification reads as re-verified because a change precedes it, and
    // with a blank SupervisorId it names no supervisor.
    const QStringList expected{
        QStringLiteral("Request 24003: 1 change; amended (a change cleared its verification)."),
        at + QStringLiteral("  verified by MT002 (PETER KOWALSKI, RMT), supervisor SUP01"),
        later(60) + QStringLiteral("  verification by MT002 (PETER KOWALSKI, RMT) refused by the four-eyes rule: "
                                   "MT002 (PETER KOWALSKI, RMT) saved the results"),
        later(120) + QStringLiteral("  row 1 HBsAg, by MT001 (JOANA SILVA, RMT); the request was verified: "
                                    "verification cleared"),
        QStringLiteral("    value 0.35 -> 1.35; result NON-REACTIVE -> REACTIVE"),
        later(300) + QStringLiteral("  re-verified after the amendment by SUP01 (GRACE ADEYEMI, RMT)"),
    };
    // The whole list is compared, so an extra, missing or misplaced line fails as surely as a
    // wrong word.
    EXPECT_EQ(lines, expected) << lines.join(QLatin1Char('\n')).toStdString();
}

// The reason an employee gave for amending verified results stands on the
// change's own line; a change without one reads as before.
TEST_F(LaboratoryRecordsTest, AnAmendmentsReasonStandsOnTheChangesLine)
{
    // A fixed time lets the expected lines be written out in full.
    const QDateTime at(QDate(2026, 3, 4), QTime(10, 15, 0));
    // Row 1 has a reason and was verified, row 2 has a Null reason and was not. The row number is
    // also added as seconds, giving 10:15:01 and 10:15:02, so the order of the two changes is
    // settled.
    for (const auto &[row, reason] : {std::pair{1, Value(QStringLiteral("Read from the wrong sample"))},
                                      std::pair{2, Value::null()}})
        m_lab.query(QStringLiteral("INSERT INTO tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, "
                                   "NewItemID, ExamName, OldValue, NewValue, EmployeeCode, WasVerified, DateChanged, "
                                   "Reason) VALUES ('24002', ?, 'CHANGED', 'HBSAG', 'HBSAG', 'HBsAg', '0.42', '1.42', "
                                   "'MT002', ?, ?, ?)"),
                    {Value(row), Value(row == 1 ? 1 : 0), Value(at.addSecs(row)), reason});
    const QStringList lines = RequestHistory::read(*m_conn, QStringLiteral("24002")).lines();
    // One summary line and two lines for each of the two changes make five. The check must stop
    // the test, since at() may not be called beyond the end of the list.
    ASSERT_GE(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("2026-03-04 10:15:01  row 1 HBsAg, by MT002 (PETER KOWALSKI, RMT), reason: "
                                          "Read from the wrong sample; the request was verified: verification cleared"));
    // A Null reason leaves out the whole phrase, not just its text.
    EXPECT_EQ(lines.at(3), QStringLiteral("2026-03-04 10:15:02  row 2 HBsAg, by MT002 (PETER KOWALSKI, RMT); the "
                                          "request was not verified"));
}

// A trail the laboratory kept before it recorded reasons reads as one
// without any.
TEST_F(LaboratoryRecordsTest, ATrailKeptBeforeReasonsReadsWithoutThem)
{
    if (!m_lab.onServer()) // SQLite drops no column a trigger names
        for (const char *trigger : {"trLabResultCutOffChanged", "trLabResultCutOffRemoved"})
            m_lab.query(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    // Takes the table back to the shape without reasons, so the history has to be read without
    // relying on that column.
    m_lab.query(QStringLiteral("ALTER TABLE tbLabResultChange DROP COLUMN Reason"));
    m_lab.query(QStringLiteral("INSERT INTO tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, "
                               "ExamName, OldValue, NewValue, EmployeeCode, WasVerified, DateChanged) VALUES ('24002', "
                               "1, 'CHANGED', 'HBSAG', 'HBSAG', 'HBsAg', '0.42', '1.42', 'MT002', 0, ?)"),
                {Value(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 0)))});
    const QStringList lines = RequestHistory::read(*m_conn, QStringLiteral("24002")).lines();
    // One change gives a summary, a heading and a line of values, hence three.
    ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(1), QStringLiteral("2026-03-04 10:15:00  row 1 HBsAg, by MT002 (PETER KOWALSKI, RMT); the "
                                          "request was not verified"));
}

TEST_F(LaboratoryRecordsTest, ARequestWithNothingRecordedSaysSo)
{
    // Comparing the whole list also shows that nothing follows the sentence: no empty heading and
    // no blank line.
    EXPECT_EQ(RequestHistory::read(*m_conn, QStringLiteral("24001")).lines(),
              QStringList{QStringLiteral("Request 24001: no saved result has been changed.")});
}

} // namespace
