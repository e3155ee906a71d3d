// The database calls of the window's open path, its save and its sample
// lookup on the demo laboratory, on the engine TESSALY_TEST_ENGINE names
// (the embedded laboratory unless "postgresql"; the PostgreSQL laboratory
// needs the test server's environment, scripts/pg-test-server.sh exec).
// Each call runs as the window makes it: nothing is skipped or cached above
// the database layer.
#include "LaboratoryFixture.h"

#include "component/PatientContext.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "resultentry/ResultSaver.h"
#include "resultentry/SampleLookup.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace lab = tessaly::db::LabContract;
using tessaly::testing::LaboratoryFixture;

LaboratoryFixture &laboratory()
{
    static LaboratoryFixture fixture;
    return fixture;
}

tessaly::db::Connection &connection()
{
    static const std::unique_ptr<tessaly::db::Connection> conn = laboratory().connect();
    return *conn;
}

// What opening the window on request 24001 reads from the laboratory.
void openPath(tessaly::db::Connection &conn)
{
    benchmark::DoNotOptimize(lab::hospitalInfo(conn));
    const tessaly::db::Recordset context = lab::patientInformation(conn, QStringLiteral("24001"));
    benchmark::DoNotOptimize(tessaly::component::PatientContext::fromRecord(context));
    benchmark::DoNotOptimize(lab::hemaWorkList(conn, LaboratoryFixture::Analyser, QStringLiteral("R-24-1001")));
    benchmark::DoNotOptimize(lab::downloadedHemaResults(conn, LaboratoryFixture::Analyser, QStringLiteral("R-24-1001")));
    benchmark::DoNotOptimize(lab::formMakerFillExams(conn, QStringLiteral("24001"), QStringLiteral("1")));
    benchmark::DoNotOptimize(lab::resultWithCutOff(conn, QStringLiteral("24001")));
}

void OpenPathCalls(benchmark::State &state)
{
    tessaly::db::Connection &conn = connection();
    openPath(conn); // statements prepared before the timing
    for (auto _ : state)
        openPath(conn);
}

// The 36 context columns read from a fetched row.
void PatientContextFromRecord(benchmark::State &state)
{
    const tessaly::db::Recordset context = lab::patientInformation(connection(), QStringLiteral("24001"));
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::component::PatientContext::fromRecord(context));
}

// The worklist read with the analyser pattern, called again and again.
void WorkListByPattern(benchmark::State &state)
{
    tessaly::db::Connection &conn = connection();
    benchmark::DoNotOptimize(lab::hemaWorkList(conn, QStringLiteral("ax%"), QStringLiteral("R-24-1001")));
    for (auto _ : state)
        benchmark::DoNotOptimize(lab::hemaWorkList(conn, QStringLiteral("ax%"), QStringLiteral("R-24-1001")));
}

// Get_SampleResult: a fresh mode "4" call for one item.
void SampleResult(benchmark::State &state)
{
    tessaly::db::Connection &conn = connection();
    const tessaly::resultentry::SampleKey key{QDate::currentDate(), LaboratoryFixture::Analyser, QStringLiteral("101"),
                                              QStringLiteral("O'BRIEN SEAN PATRICK"), QStringLiteral("R-24-1001")};
    benchmark::DoNotOptimize(tessaly::resultentry::SampleLookup::Get_SampleResult(conn, key, QStringLiteral("HBSAG")));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tessaly::resultentry::SampleLookup::Get_SampleResult(conn, key, QStringLiteral("HBSAG")));
}

// One save of a cut-off form with N rows: four calls per row in one transaction.
void SaveRows(benchmark::State &state)
{
    tessaly::db::Connection &conn = connection();
    tessaly::resultentry::SaveRequest request;
    request.requestNum = QStringLiteral("24001");
    request.employeeCode = QStringLiteral("MT001");
    request.formType = QStringLiteral("5");
    request.valueType = QStringLiteral("5");
    request.remarks = QStringLiteral("checked");
    request.accessionNum = QStringLiteral("ACC-1");
    request.submitted = QDateTime(QDate::currentDate(), QTime(9, 30));
    request.lraLogged = QDateTime(QDate::currentDate(), QTime(9, 45));
    request.sampleNum = QStringLiteral("101");
    request.resultDate = QDate::currentDate();
    request.instrumentId = LaboratoryFixture::Analyser;
    for (int r = 0; r < state.range(0); ++r) {
        tessaly::resultentry::RequestRow row;
        row.itemId = QStringLiteral("HBSAG");
        row.examName = QStringLiteral("HBsAg Qual II");
        row.value = QString::number(r);
        row.result = QStringLiteral("NONREACTIVE");
        row.requestNum = QStringLiteral("24001");
        row.cutOff = QStringLiteral("1.00");
        request.rows.append(row);
    }
    tessaly::resultentry::ResultSaver saver(conn);
    saver.save(request);
    for (auto _ : state)
        saver.save(request);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// TESSALY_BENCH_ITERATIONS=N runs each benchmark exactly N times, for
// counting instructions under valgrind --tool=callgrind.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int iterations = qEnvironmentVariableIntValue("TESSALY_BENCH_ITERATIONS");
    const auto fixed = [iterations](benchmark::internal::Benchmark *b) {
        if (iterations > 0)
            b->Iterations(iterations);
        return b;
    };
    fixed(benchmark::RegisterBenchmark("OpenPathCalls", OpenPathCalls));
    fixed(benchmark::RegisterBenchmark("PatientContextFromRecord", PatientContextFromRecord));
    fixed(benchmark::RegisterBenchmark("WorkListByPattern", WorkListByPattern));
    fixed(benchmark::RegisterBenchmark("SampleResult", SampleResult));
    fixed(benchmark::RegisterBenchmark("SaveRows", SaveRows))->Arg(1)->Arg(20);
    connection(); // the laboratory is made before any benchmark runs
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
