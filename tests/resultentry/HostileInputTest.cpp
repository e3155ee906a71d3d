// One table of hostile values at the component's entries: what people type
// (accession number, remarks, values, results, search text, request and
// sample numbers), what the settings hold (the connection's values) and what
// names files (request numbers as export names, the fax folder). Each value
// reaches the laboratory verbatim or is refused with a message naming what
// was wrong; no statement is changed by it (every table is still there and
// holds only what was saved); no file is written outside the fax folder.
#include "HostileValues.h"
#include "LaboratoryFixture.h"

#include "automation/AutomationError.h"
#include "database/Connection.h"
#include "database/ConnectionString.h"
#include "database/LabContract.h"
#include "database/Recordset.h"
#include "reporting/ExportFile.h"
#include "resultentry/ResultSaver.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly;
using tessaly::testing::LaboratoryFixture;

namespace {

using Hostile = tessaly::testing::HostileValue;

class HostileInput : public ::testing::TestWithParam<Hostile>
{
protected:
    HostileInput() : m_lab({.demoData = true}) { m_conn = m_lab.connect(); }

    int tableCount() const { return m_lab.tableCount(); }

    // PostgreSQL's text holds no NUL character: the server refuses such a
    // value, so the call fails whole, naming the byte, where SQLite stores
    // it as given.
    bool refusedByTheEngine(const QString &value) const { return m_lab.onServer() && value.contains(QChar(0)); }

    LaboratoryFixture m_lab;
    std::unique_ptr<db::Connection> m_conn;
};

TEST_P(HostileInput, ASaveStoresItVerbatimAndChangesNoStatement)
{
    const QString hostile = GetParam().value;
    const int tables = tableCount();
    resultentry::SaveRequest request;
    request.requestNum = QStringLiteral("H-1");
    request.employeeCode = hostile;
    request.formType = QStringLiteral("5");
    request.valueType = QStringLiteral("5");
    request.remarks = hostile;
    request.accessionNum = hostile;
    request.submitted = QDateTime(QDate(2024, 3, 4), QTime(8, 5));
    request.lraLogged = QDateTime(QDate(2024, 3, 4), QTime(8, 10));
    request.sampleNum = hostile;
    request.resultDate = QDate(2024, 3, 4);
    request.instrumentId = QStringLiteral("AX1");
    resultentry::RequestRow row;
    row.itemId = QStringLiteral("HBSAG");
    row.examName = hostile;
    row.value = hostile;
    row.result = hostile;
    row.requestNum = QStringLiteral("H-1");
    row.cutOff = hostile;
    request.rows << row;
    if (refusedByTheEngine(hostile)) {
        try {
            resultentry::ResultSaver(*m_conn).save(request);
            ADD_FAILURE() << "the server took a NUL character";
        } catch (const automation::AutomationError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("0x00"))) << e.description().toStdString();
        }
        EXPECT_EQ(m_lab.query(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = 'H-1'")).field(0).toInteger(), 0);
        EXPECT_EQ(m_lab.query(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = 'H-1'")).field(0).toInteger(), 0);
        EXPECT_EQ(tableCount(), tables);
        return;
    }
    resultentry::ResultSaver(*m_conn).save(request);

    db::Recordset saved = m_lab.query(
        QStringLiteral("SELECT ExamName, PatientValue, result, CutOffValue, Remarks, AccessionNum FROM tbLabResultCutOff "
                       "WHERE RequestNum = 'H-1'"));
    ASSERT_EQ(saved.recordCount(), 1);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(saved.field(c).toText(), hostile) << saved.columns().at(c).toStdString();
    db::Recordset logbook =
        m_lab.query(QStringLiteral("SELECT EmployeeCode, AccessionNum FROM tbLabLogbook WHERE RequestNum = 'H-1'"));
    ASSERT_EQ(logbook.recordCount(), 1);
    EXPECT_EQ(logbook.field(0).toText(), hostile);
    EXPECT_EQ(logbook.field(1).toText(), hostile);
    EXPECT_EQ(tableCount(), tables);
    // The other requests' rows are untouched: the demo's nine.
    EXPECT_EQ(m_lab.query(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum <> 'H-1'"))
                  .field(0)
                  .toInteger(),
              9);
}

TEST_P(HostileInput, LookupsTakeItLiterally)
{
    const QString hostile = GetParam().value;
    const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
    // Finds nothing; a value the server cannot hold is refused instead.
    const auto findsNothing = [&](const char *what, const std::function<int()> &lookup) {
        if (!refusedByTheEngine(hostile)) {
            EXPECT_EQ(lookup(), 0) << what;
            return;
        }
        try {
            lookup();
            ADD_FAILURE() << what << ": the server took a NUL character";
        } catch (const automation::AutomationError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("0x00"))) << what << ": " << e.description().toStdString();
        }
    };
    // As the sample search's text, the request number, the sample number.
    findsNothing("sample search", [&] {
        return db::LabContract::instrumentHemaSampleNum(*m_conn, QStringLiteral("0"), today, QStringLiteral("AX1"), hostile)
            .recordCount();
    });
    findsNothing("patient information", [&] { return db::LabContract::patientInformation(*m_conn, hostile).recordCount(); });
    findsNothing("analyser results", [&] {
        return db::LabContract::instrumentAxsymSample(*m_conn, QStringLiteral("1"), today, QStringLiteral("AX1"), hostile,
                                                      hostile, db::Value(hostile))
            .recordCount();
    });
    findsNothing("logbook", [&] { return db::LabContract::logbookHasRequest(*m_conn, hostile) ? 1 : 0; });
}

TEST_P(HostileInput, AConnectionStringReadsItBackAsOneValue)
{
    const QString hostile = GetParam().value;
    const QString text = QStringLiteral("Provider=SQLOLEDB.8;Password=%1;User ID=%1;Initial Catalog=LABORATORY;Data Source=db1")
                             .arg(db::ConnectionString::quoteValue(hostile));
    const db::ConnectionString parsed = db::ConnectionString::parse(text);
    EXPECT_EQ(parsed.value(QStringLiteral("Password"), QString()), hostile);
    EXPECT_EQ(parsed.value(QStringLiteral("User ID"), QString()), hostile);
    EXPECT_EQ(parsed.value(QStringLiteral("Data Source"), QString()), QStringLiteral("db1"));
    EXPECT_EQ(parsed.entries().size(), 5);
    // A message that shows the string never shows the password in it.
    const QString withSecret = QStringLiteral("Password=%1;User ID=labuser;Data Source=db1")
                                   .arg(db::ConnectionString::quoteValue(hostile));
    EXPECT_FALSE(db::ConnectionString::maskPassword(withSecret).contains(hostile));
}

TEST_P(HostileInput, AsAnExportNameItStaysInTheFaxFolderOrIsRefused)
{
    const QString hostile = GetParam().value;
    const QString fax = m_lab.faxFolder();
    try {
        const QString path = reporting::ExportFile::pathFor(fax, hostile);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(fax).absoluteFilePath()) << path.toStdString();
    } catch (const automation::AutomationError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("cannot name an export file"))) << e.description().toStdString();
    }
    // As the fax folder itself: a relative one is refused, an absolute one is used as it stands.
    try {
        const QString path = reporting::ExportFile::pathFor(hostile, QStringLiteral("24001"));
        EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
    } catch (const automation::AutomationError &e) {
        EXPECT_EQ(e.number(), 76) << e.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(tessaly::testing::hostileValues()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
