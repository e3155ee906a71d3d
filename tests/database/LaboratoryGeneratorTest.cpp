// The demo laboratory with generated requests (tessaly-host init --scale),
// on both engines: the rows it holds, every generated request opened and
// looked up through the laboratory contract as the window does it, a save on
// requests of each kind, and the same rows for the same number of requests.
#include "GeneratedLaboratory.h"
#include "automation/AutomationError.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "database/LaboratoryBuilder.h"
#include "database/LaboratoryGenerator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using tessaly::db::Connection;
using tessaly::db::Recordset;
using tessaly::db::Transaction;
using tessaly::db::Value;
using tessaly::testing::AllEngines;
using tessaly::testing::Engine;
using tessaly::testing::GeneratedLaboratory;
using tessaly::testing::TestEnvironment;
namespace Lab = tessaly::db::LabContract;

constexpr int Requests = 200; // 100 orders, all on 1 January 2020

std::string text(const QString &s) { return s.toStdString(); }

// "MM/dd/yyyy", as the window sends a result date.
QString resultDate(const Value &value) { return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy")); }

QStringList column(Recordset rows, const QString &name)
{
    QStringList values;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        values << rows.field(name).toText().trimmed();
    return values;
}

class LaboratoryGeneratorTest : public ::testing::TestWithParam<Engine>, public TestEnvironment
{
protected:
    void SetUp() override
    {
        m_lab = std::make_unique<GeneratedLaboratory>(*this, GetParam(), Requests);
        m_conn = m_lab->connect();
    }

    Recordset query(const QString &sql, const QList<Value> &values = {})
    {
        return m_conn->execute(sql, values);
    }
    int64_t count(const QString &table, const QString &where = QStringLiteral("1 = 1"))
    {
        return query(QStringLiteral("select count(*) from %1 where %2").arg(m_lab->table(table), where))
            .field(0)
            .toInteger();
    }
    // The generated requests, in number order: seven digits, where the demo's have five.
    QStringList generatedRequests()
    {
        return column(query(QStringLiteral("select RequestNum from %1 where length(RequestNum) = 7 order by RequestNum")
                                .arg(m_lab->table(QStringLiteral("tbLabRequest")))),
                      QStringLiteral("RequestNum"));
    }

    // The sample the window starts a request's lookup from: the worklist's
    // row of its order, else the order's hematology run, else the sample the
    // sample search lists for the order on the request's day. Any analyser.
    struct Sample
    {
        QString number;
        QString date; // MM/dd/yyyy
        QString analyser;
    };
    Sample sampleOf(const QString &refNum, const Value &requestDate)
    {
        Recordset rows = Lab::hemaWorkList(*m_conn, QStringLiteral("%"), refNum);
        if (!rows.eof())
            return {rows.field("SampleNumber").toText(), resultDate(rows.field("orderdate")),
                    rows.field("InstrumentID").toText()};
        rows = Lab::downloadedHemaResults(*m_conn, QStringLiteral("%"), refNum);
        if (!rows.eof())
            return {rows.field("SampleNum").toText(), resultDate(rows.field("Resultdate")),
                    rows.field("InstrumentID").toText()};
        const QString day = resultDate(requestDate);
        for (rows = Lab::instrumentHemaSampleNum(*m_conn, "0", day, QStringLiteral("%"), {}); !rows.eof();
             rows.moveNext())
            if (rows.field("RefNum").toText() == refNum)
                return {rows.field("SampleNum").toText(), day, QStringLiteral("%")};
        return {};
    }

    std::unique_ptr<GeneratedLaboratory> m_lab;
    std::unique_ptr<Connection> m_conn;
};

TEST_P(LaboratoryGeneratorTest, HoldsTheDemoAndTheGeneratedHistory)
{
    struct Expected
    {
        const char *table;
        const char *where;
        int64_t rows;
    };
    // Demo rows + generated ones. 200 requests make 100 orders; every tenth
    // request is pending, the other 180 are logged; four in five of those
    // are verified.
    const Expected expected[] = {
        {"tbLabRequest", "1 = 1", 10 + Requests},
        {"tbLabRequestExam", "1 = 1", 17 + 441},
        {"tbLabMaster", "1 = 1", 4 + Requests / 3},            // every third request
        {"patient_data.tbPatient", "1 = 1", 5 + 34},           // one patient for six requests
        {"tbLabInstrument", "1 = 1", 2 + 1},                   // AX3 beside AX1 and AX2
        {"tbLabInstrumentHemaWorkList", "1 = 1", 2 + 86},      // one order in seven without
        {"tbLabInstrumentDLHemaResult", "1 = 1", 6 + 100},     // one run per order
        {"tbLabInstrumentDLHemaResult", "RequestNum is not null", 48}, // used by a saved short form
        {"tbLabInstrumentDLHemaResult", "refnum is null", 1 + 9},      // one run in eleven came without
        {"tbLabInstrumentDLResult", "1 = 1", 14 + 441 + 25},   // every exam, reruns of every eighth request
        {"tbLabLogbook", "1 = 1", 6 + 180},
        {"tbLabResultCutOff", "1 = 1", 9 + 278},               // the saved cut-off forms' exams
        // The first value of every fiftieth saved cut-off form, telephoned.
        {"tbLabCriticalCall", "1 = 1", 1 + 4},
        {"tbLabResultVerification", "1 = 1", 2 + 140},
        // The trail of every fourth saved cut-off form, saved again by its
        // employee under the save, before the verification: one change a row.
        {"tbLabResultChange", "length(RequestNum) = 7", 79},
        {"tbLabResultChange", "length(RequestNum) = 7 and InSave = 1 and WasVerified = 0 and EmployeeCode in "
                              "('MT001', 'MT002') and NewRemarks = 'Rerun requested'", 79},
    };
    for (const Expected &e : expected)
        EXPECT_EQ(count(QString::fromLatin1(e.table), QString::fromLatin1(e.where)), e.rows)
            << e.table << " where " << e.where;
    // Several analysers and six kinds of request.
    EXPECT_EQ(query(QStringLiteral("select count(distinct InstrumentID) from %1")
                        .arg(m_lab->table(QStringLiteral("tbLabInstrumentDLResult"))))
                  .field(0)
                  .toInteger(),
              3);
    EXPECT_EQ(query(QStringLiteral("select count(distinct ExamName) from %1 where length(RequestNum) = 7")
                        .arg(m_lab->table(QStringLiteral("tbLabRequest"))))
                  .field(0)
                  .toInteger(),
              6);
    // The demo's requests are as the demo makes them.
    EXPECT_EQ(column(Lab::formMakerFillExams(*m_conn, "24001", "0"), "ExamId"),
              (QStringList{"HBSAG", "AHCV", "HIVAG"}));
}

// Every generated request opens and finds its sample and the analyser's
// results for each of its exams, as the window and its lookup do.
TEST_P(LaboratoryGeneratorTest, EveryRequestOpensAndFindsItsResults)
{
    const QStringList requests = generatedRequests();
    ASSERT_EQ(requests.size(), Requests);
    for (const QString &request : requests) {
        SCOPED_TRACE(text(request));
        Recordset context = Lab::patientInformation(*m_conn, request);
        ASSERT_EQ(context.recordCount(), 1);
        const QString refNum = context.field("RefNum").toText();
        EXPECT_TRUE(refNum.startsWith(QLatin1String("RG"))) << text(refNum);
        EXPECT_FALSE(context.field("PatientName").toText().isEmpty());

        const Value requestDate = query(QStringLiteral("select RequestDate from %1 where RequestNum = ?")
                                            .arg(m_lab->table(QStringLiteral("tbLabRequest"))),
                                        {Value(request)})
                                      .field(0);
        const Sample sample = sampleOf(refNum, requestDate);
        ASSERT_FALSE(sample.number.isEmpty()) << "no sample for " << text(refNum);

        const QStringList exams = column(Lab::formMakerFillExams(*m_conn, request, "0"), "ExamId");
        ASSERT_FALSE(exams.isEmpty());
        Recordset results =
            Lab::instrumentAxsymSample(*m_conn, "1", sample.date, sample.analyser, sample.number, {}, Value(refNum));
        const QStringList itemIds = column(results, "ItemID");
        const QSet<QString> items(itemIds.begin(), itemIds.end());
        for (const QString &exam : exams)
            EXPECT_TRUE(items.contains(exam)) << text(exam) << " not downloaded for sample " << text(sample.number);
        for (results.moveFirst(); !results.eof(); results.moveNext())
            EXPECT_EQ(text(results.field("RefNum").toText()), text(refNum));
    }
}

// A save of each kind of generated request, as the window's save makes it
// in one transaction, is stored and read back.
TEST_P(LaboratoryGeneratorTest, SavesOnGeneratedRequests)
{
    struct Case
    {
        const char *kind;
        const char *where; // which request, by what the generator made of it
        bool amends;       // the save changes saved rows of a verified request
    };
    const Case cases[] = {
        {"pending cut-off form", "FormType = '5' and not exists (select 1 from {logbook} l where l.RequestNum = r.RequestNum)",
         false},
        {"pending short form", "FormType = 'D' and not exists (select 1 from {logbook} l where l.RequestNum = r.RequestNum)",
         false},
        {"verified profile saved again", "FormType = 'P' and ValueType = '5' and exists (select 1 from {verification} v "
                                         "where v.RequestNum = r.RequestNum)",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString where = QString::fromLatin1(c.where)
                                  .replace(QStringLiteral("{logbook}"), m_lab->table(QStringLiteral("tbLabLogbook")))
                                  .replace(QStringLiteral("{verification}"),
                                           m_lab->table(QStringLiteral("tbLabResultVerification")));
        const QString request = query(QStringLiteral("select min(RequestNum) from %1 r where length(RequestNum) = 7 and %2")
                                          .arg(m_lab->table(QStringLiteral("tbLabRequest")), where))
                                    .field(0)
                                    .toText();
        ASSERT_FALSE(request.isEmpty());
        const QString refNum = Lab::patientInformation(*m_conn, request).field("RefNum").toText();
        const Value requestDate = query(QStringLiteral("select RequestDate from %1 where RequestNum = ?")
                                            .arg(m_lab->table(QStringLiteral("tbLabRequest"))),
                                        {Value(request)})
                                      .field(0);
        const Sample sample = sampleOf(refNum, requestDate);
        const QStringList exams = column(Lab::formMakerFillExams(*m_conn, request, "0"), "ExamId");

        const QDateTime now = QDateTime::currentDateTime();
        {
            Transaction transaction(*m_conn);
            Lab::saveToLogbook(*m_conn, request, "generated save", "MT001", Value(now), Value(now), "A-1");
            for (int row = 0; row < exams.size(); ++row) {
                Lab::CutOffRow line;
                line.accessionNum = QStringLiteral("A-1");
                line.submitted = Value(now);
                line.lraLogged = Value(now);
                line.requestNum = request;
                line.itemId = exams.at(row);
                line.formType = QStringLiteral("5");
                line.examName = exams.at(row);
                line.patientValue = QStringLiteral("9.%1").arg(row);
                line.cutOffValue = QStringLiteral("1.00");
                line.result = QStringLiteral("REACTIVE");
                line.rowNumber = QString::number(row + 1);
                Lab::saveWithCutOff(*m_conn, line);
            }
            Lab::updateDownloadedHemaResult(*m_conn, "2", sample.number, request, "MT001", sample.date,
                                            sample.analyser);
            transaction.commit();
        }
        EXPECT_TRUE(Lab::logbookHasRequest(*m_conn, request));
        QStringList values;
        for (int row = 0; row < exams.size(); ++row)
            values << QStringLiteral("9.%1").arg(row);
        EXPECT_EQ(column(Lab::resultWithCutOff(*m_conn, request), "PatientValue"), values);
        EXPECT_GE(count(QStringLiteral("tbLabInstrumentDLHemaResult"), QStringLiteral("RequestNum = '%1'").arg(request)),
                  1);
        // The laboratory's triggers are back after the load: a save that
        // changes a verified request's rows is in its change trail, by the
        // save's employee, and takes the verification away (so only its
        // first change finds the request verified).
        const QString ofRequest = QStringLiteral("RequestNum = '%1'").arg(request);
        EXPECT_EQ(count(QStringLiteral("tbLabResultChange"),
                        ofRequest + QStringLiteral(" and WasVerified = 1 and EmployeeCode = 'MT001'")),
                  c.amends ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("tbLabResultVerification"), ofRequest), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LaboratoryGeneratorTest, ::testing::ValuesIn(AllEngines),
                         [](const auto &info) { return tessaly::testing::engineName(info.param); });

// A value as both engines hold it: SQLite keeps date-times as ISO texts,
// PostgreSQL as timestamps and dates (read as midnight; nothing generated
// happens at midnight).
QString normalText(const Value &value)
{
    if (value.kind() != Value::Kind::DateTime)
        return value.toText();
    const QDateTime at = value.toDateTime();
    return at.time() == QTime(0, 0) ? at.toString(QStringLiteral("yyyy-MM-dd"))
                                    : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The generated rows of every table, in key order, as one digest; the demo's
// rows are dated today and left out.
QByteArray digest(const GeneratedLaboratory &lab, Connection &conn)
{
    struct Table
    {
        const char *name;
        const char *generated;
        const char *order;
    };
    const Table tables[] = {
        {"patient_data.tbPatient", "length(HospNum) = 8", "HospNum"},
        {"tbLabInstrument", "1 = 1", "InstrumentID"},
        {"tbLabRequest", "length(RequestNum) = 7", "RequestNum"},
        {"tbLabRequestExam", "length(RequestNum) = 7", "RequestNum, ExamId"},
        {"tbLabMaster", "length(RequestNum) = 7", "RequestNum"},
        {"tbLabInstrumentHemaWorkList", "length(SampleNumber) = 4", "WorkListID"},
        {"tbLabInstrumentDLHemaResult", "length(SampleNum) = 4", "DLHemaResultID"},
        {"tbLabInstrumentDLResult", "length(SampleNum) = 4", "DLResultID"},
        {"tbLabLogbook", "length(RequestNum) = 7", "LogbookID"},
        {"tbLabResultCutOff", "length(RequestNum) = 7", "RequestNum, RowNumber"},
        {"tbLabResultVerification", "length(RequestNum) = 7", "VerificationID"},
        {"tbLabResultChange", "length(RequestNum) = 7", "ChangeID"},
    };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Table &t : tables) {
        const Recordset rows = conn.execute(QStringLiteral("select * from %1 where %2 order by %3")
                                                .arg(lab.table(QString::fromLatin1(t.name)),
                                                     QString::fromLatin1(t.generated), QString::fromLatin1(t.order)));
        EXPECT_GT(rows.recordCount(), 0) << t.name;
        hash.addData(QByteArray(t.name));
        for (const QList<Value> &row : rows.rows())
            for (const Value &value : row)
                hash.addData((normalText(value) + u'\x1f').toUtf8());
    }
    return hash.result().toHex();
}

class LaboratoryGeneratorRepeatTest : public ::testing::TestWithParam<Engine>, public TestEnvironment
{
};

TEST_P(LaboratoryGeneratorRepeatTest, TheSameNumberGivesTheSameRows)
{
    const GeneratedLaboratory first(*this, GetParam(), Requests, QStringLiteral("first"));
    const GeneratedLaboratory second(*this, GetParam(), Requests, QStringLiteral("second"));
    const GeneratedLaboratory other(*this, GetParam(), Requests + 2, QStringLiteral("other"));
    const QByteArray firstDigest = digest(first, *first.connect());
    EXPECT_EQ(digest(second, *second.connect()), firstDigest);
    EXPECT_NE(digest(other, *other.connect()), firstDigest);
}

// The two engines' scripts make the same rows.
TEST(LaboratoryGeneratorEngines, BothEnginesGenerateTheSameRows)
{
    TestEnvironment environment;
    const GeneratedLaboratory embedded(environment, Engine::EmbeddedSqlite, Requests);
    const GeneratedLaboratory server(environment, Engine::PostgreSQL, Requests);
    EXPECT_EQ(digest(server, *server.connect()), digest(embedded, *embedded.connect()));
}

INSTANTIATE_TEST_SUITE_P(Engines, LaboratoryGeneratorRepeatTest, ::testing::ValuesIn(AllEngines),
                         [](const auto &info) { return tessaly::testing::engineName(info.param); });

// What the generator refuses, before anything is made: more requests than
// request numbers of seven digits, and a laboratory without the demo's catalogue.
TEST(LaboratoryGenerator, RefusesWhatItCannotMake)
{
    struct Case
    {
        bool demo;
        int64_t requests;
    };
    const Case cases[] = {{true, tessaly::db::LaboratoryGenerator::MaxRequests + 1}, {false, 10}};
    TestEnvironment environment;
    for (const Case &c : cases) {
        EXPECT_THROW(tessaly::db::LaboratoryBuilder::create(environment.filePath(QStringLiteral("lab")), c.demo,
                                                            tessaly::db::LaboratoryBuilder::scriptsFolder(), {},
                                                            {c.requests, {}}),
                     tessaly::automation::AutomationError)
            << c.requests;
        EXPECT_FALSE(QFileInfo::exists(environment.filePath(QStringLiteral("lab/LABORATORY.db"))));
    }
}

} // namespace
