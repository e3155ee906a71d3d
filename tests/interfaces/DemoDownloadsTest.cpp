// The demo laboratory's analyser downloads came through the import of the
// shipped messages (db/demo/downloads.astm): every row is what the file
// says, dated on the day of the demo's own rows, on both engines; a second
// import of the same messages changes nothing.
#include "LaboratoryFixture.h"
#include "TestEnvironment.h"
#include "database/Connection.h"
#include "interfaces/DemoDownloads.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using tessaly::interfaces::DemoDownloads;
using tessaly::testing::LaboratoryFixture;
using tessaly::testing::TestEnvironment;

// One result of the file as its text reads, read here field by field: the
// analyser of its header, the sample and order reference of its order, and
// when it was measured as days after the first header's day and a time.
struct Expected
{
    QString instrument, sample, orderReference, patient, item, testName, dilution, reagentLot, value, unit, range,
        flag, operatorId;
    qint64 dayOffset = 0;
    QString time;

    QStringList texts() const
    {
        return {instrument, sample, orderReference, patient, item, testName, dilution, reagentLot, value, unit, range,
                flag, operatorId, QString::number(dayOffset), time};
    }
};

QList<Expected> shippedResults()
{
    QFile file(TestEnvironment::sourceDir() + QStringLiteral("/db/demo/downloads.astm"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains('\n')) << "the records are separated by CR alone, as an analyser sends them";
    QList<Expected> results;
    QDate firstDay;
    QString instrument, sample, orderReference, patient;
    for (const QByteArray &line : bytes.split('\r')) {
        const QStringList f = QString::fromUtf8(line).split(u'|');
        const auto field = [&](int n) { return f.value(n - 1); };
        const auto component = [&](int n, int c) { return field(n).split(u'^').value(c - 1); };
        switch (line.isEmpty() ? ' ' : line.at(0)) {
        case 'H':
            instrument = component(5, 1);
            if (!firstDay.isValid())
                firstDay = QDate::fromString(field(14).left(8), QStringLiteral("yyyyMMdd"));
            break;
        case 'P':
            patient = field(6).split(u'^').join(u' ');
            break;
        case 'O':
            sample = field(3);
            orderReference = field(19);
            break;
        case 'R': {
            const QString when = field(13);
            results << Expected{instrument, sample, orderReference, patient, component(3, 4), component(3, 2),
                                component(3, 5), component(3, 6), field(4), field(5), field(6), field(7), field(11),
                                firstDay.daysTo(QDate::fromString(when.left(8), QStringLiteral("yyyyMMdd"))),
                                when.mid(8, 2) + u':' + when.mid(10, 2) + u':' + when.mid(12, 2)};
            break;
        }
        default:
            break;
        }
    }
    return results;
}

class DemoDownloadsTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;

    // The demo's day, as its own rows carry it: the analyser's worklist.
    QDate demoDay() const
    {
        const QString text =
            m_lab.query(QStringLiteral("SELECT orderdate FROM tbLabInstrumentHemaWorkList WHERE refnum = 'R-24-1001'"))
                .field(0)
                .toText();
        return QDate::fromString(text.left(10), Qt::ISODate);
    }

    QList<QStringList> downloads() const
    {
        const QDate day = demoDay();
        QList<QStringList> rows;
        auto rs = m_lab.query(QStringLiteral(
            "SELECT InstrumentID, SampleNum, COALESCE(RefNum, ''), COALESCE(PatientName, ''), ItemID, "
            "COALESCE(TestName, ''), COALESCE(Dilution, ''), COALESCE(ReagentLot, ''), result, COALESCE(Unit, ''), "
            "COALESCE(ReferenceRange, ''), COALESCE(Flag, ''), COALESCE(Operator, ''), ResultDate "
            "FROM tbLabInstrumentDLResult ORDER BY DLResultID"));
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < 13; ++i)
                row << rs.field(i).toText();
            const QDateTime when = rs.field(13).toDateTime();
            row << QString::number(day.daysTo(when.date())) << when.time().toString(QStringLiteral("HH:mm:ss"));
            rows << row;
        }
        return rows;
    }
};

TEST_F(DemoDownloadsTest, EveryDownloadIsWhatTheShippedMessagesSay)
{
    const QList<Expected> expected = shippedResults();
    ASSERT_EQ(expected.size(), 14) << "the demo's messages as this test knows them";
    ASSERT_TRUE(demoDay().isValid());
    const QList<QStringList> rows = downloads();
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i].texts()) << "result " << i + 1;

    // What the window and the reports rely on, read off the file: the
    // rerun, the blanks around an item, the flags, the sample without an
    // order reference and the other analyser's and the day before's runs.
    EXPECT_EQ(expected[1].value, QStringLiteral("0.47"));
    EXPECT_EQ(expected[3].item, QStringLiteral(" HIVAG "));
    EXPECT_EQ(expected[9].flag, QStringLiteral("H"));
    EXPECT_EQ(expected[11].orderReference, QString());
    EXPECT_EQ(expected[12].dayOffset, -1);
    EXPECT_EQ(expected[13].instrument, QStringLiteral("AX2"));
}

TEST_F(DemoDownloadsTest, ASecondImportOfTheDemosMessagesChangesNothing)
{
    const QList<QStringList> before = downloads();
    ASSERT_EQ(before.size(), 14);
    const auto connection = m_lab.connect();
    const QByteArray again = DemoDownloads::import(*connection, demoDay());
    EXPECT_TRUE(again.startsWith("H|\\^&|||AX1^")) << again.left(40).toStdString();
    EXPECT_EQ(downloads(), before);
}

TEST_F(DemoDownloadsTest, TheImportDatesTheDownloadsOnTheLaboratorysOwnDayNotOnTheClocks)
{
    // A build that crosses midnight between the demo script and the import
    // must not put the analyser's runs on another day than the requests.
    const QDate day = demoDay().addDays(-3);
    m_lab.query(QStringLiteral("DELETE FROM tbLabInstrumentDLResult"));
    m_lab.query(QStringLiteral("UPDATE tbLabRequest SET RequestDate = '%1 07:30:00' WHERE RequestNum = '24001'")
                    .arg(day.toString(Qt::ISODate)));
    const auto connection = m_lab.connect();
    DemoDownloads::import(*connection);
    auto rs = m_lab.query(QStringLiteral("SELECT ResultDate FROM tbLabInstrumentDLResult ORDER BY DLResultID"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.field(0).toDateTime().date(), day);
}

} // namespace
