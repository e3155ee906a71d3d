// The pairs of the result-entry window's database work: opening a request
// (and one with 500 saved results), the sample lookup, the take-over and the
// save (CPU-bound and durable, and the scale pair of the long saves), each on the embedded
// laboratory (against the sqlite3 C API) and, when the test server runs, on
// PostgreSQL (against the ODBC API and against libpq).
#include "BaselinePaths.h"
#include "BenchRun.h"
#include "BenchSettings.h"
#include "ComponentPaths.h"
#include "EmbeddedLaboratory.h"
#include "LibpqClient.h"
#include "OdbcClient.h"
#include "ServerLaboratory.h"
#include "SqliteClient.h"

#include "database/Connection.h"
#include "database/ServerDialect.h"
#include "resultentry/ResultSaver.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace tessaly::bench;
using tessaly::db::Connection;

struct Baseline
{
    std::string label; // the side's name: sqlite3, odbc, libpq
    std::string ratioSuffix; // appended to the engine in the ratio's name
    BaselinePaths *paths;
    double target; // of its component/baseline lines
};

struct Saves
{
    tessaly::resultentry::SaveRequest request;
    BaselinePaths::Save raw;
    size_t rows() const { return size_t(request.rows.size()); }
};

// The request the open of a long result list reads: 24005 with 500 results
// saved through the component's own save before the timing.
const QString LongRequest = QStringLiteral("24005");
constexpr int LongRequestRows = 500;

// The saves of the pairs, by rows: the short ones in both commit modes, the
// long ones (the scale pair) CPU-bound only, with fewer repetitions since a
// single run on PostgreSQL takes seconds.
const int ShortSaves[] = {10, 100, 500};
const int LongSaves[] = {2000, 20000};

std::shared_ptr<Saves> savesOf(const PathCase &c, int rows)
{
    const auto request = c.save(rows);
    return std::make_shared<Saves>(Saves{request, BaselinePaths::saveOf(request)});
}

// The commit mode of the component's connection: durable (as the
// laboratory's connections commit) or not waiting for the disk.
class CommitMode
{
public:
    CommitMode(Connection &conn, bool sqlite) : m_conn(conn), m_sqlite(sqlite)
    {
        if (m_sqlite)
            m_durable = m_conn.execute(QStringLiteral("PRAGMA main.synchronous")).field(0).toText();
    }
    void set(bool durable)
    {
        if (!m_sqlite) {
            m_conn.execute(durable ? QStringLiteral("set synchronous_commit = on")
                                   : QStringLiteral("set synchronous_commit = off"));
            return;
        }
        const QString setting = durable ? m_durable : QStringLiteral("OFF");
        for (const char *schema : {"main", "patient_data"})
            m_conn.execute(QStringLiteral("PRAGMA %1.synchronous = %2").arg(QLatin1String(schema), setting));
    }

private:
    Connection &m_conn;
    bool m_sqlite;
    QString m_durable;
};

void registerPair(const std::string &pair, const BenchRun::Body &component,
                  const std::vector<std::pair<Baseline, BenchRun::Body>> &baselines, const std::string &path,
                  const std::string &engine, bool judged, int repetitions)
{
    BenchRun::side(pair, "component", component, repetitions);
    for (const auto &[baseline, body] : baselines) {
        BenchRun::side(pair, baseline.label, body, repetitions);
        BenchRun::ratio(path + "/" + engine + baseline.ratioSuffix, pair + "/component", pair + "/" + baseline.label,
                        judged ? baseline.target : 0);
    }
}

// Both sides of an open read the same rows, or the pair measures nothing.
void checkOpens(const std::string &engine, Connection &conn, const PathCase &c, const std::vector<Baseline> &baselines)
{
    for (const QString &request : {c.recordedRequest, c.newRequest, LongRequest}) {
        const size_t component = ComponentPaths::open(conn, c, request);
        for (const Baseline &b : baselines) {
            const size_t baseline = b.paths->open(request.toStdString());
            if (baseline != component)
                throw std::runtime_error("bench_paths: the open of " + request.toStdString() + " on " + engine +
                                         " reads " + std::to_string(component) + " rows on the component's side, " +
                                         std::to_string(baseline) + " on " + b.label + "'s");
        }
    }
}

// Both sides of the take-over look up as many values, or the pair compares
// different work (as it did while the case repeated five items: the
// component took each item's latest run, five lookups, the baseline fifty).
void checkTakeOver(const std::string &engine, Connection &conn, const PathCase &c,
                   const std::vector<Baseline> &baselines)
{
    const size_t component = ComponentPaths::takeOver(conn, c);
    for (const Baseline &b : baselines) {
        const size_t baseline = b.paths->takeOver();
        if (baseline != component)
            throw std::runtime_error("bench_paths: the take-over on " + engine + " looks up " +
                                     std::to_string(component) + " values on the component's side, " +
                                     std::to_string(baseline) + " on " + b.label + "'s");
    }
}

void registerEngine(const std::string &engine, Connection &conn, const PathCase &c,
                    const std::vector<Baseline> &baselines)
{
    checkOpens(engine, conn, c, baselines);
    checkTakeOver(engine, conn, c, baselines);
    const auto each = [&](const std::string &path, BenchRun::Body component,
                          const std::function<BenchRun::Body(BaselinePaths &)> &baseline, bool judged = true,
                          bool firstBaselineOnly = false, int repetitions = 0) {
        std::vector<std::pair<Baseline, BenchRun::Body>> sides;
        for (const Baseline &b : baselines) {
            sides.emplace_back(b, baseline(*b.paths));
            if (firstBaselineOnly)
                break;
        }
        registerPair(path + "/" + engine, component, sides, path, engine, judged, repetitions);
    };
    const QString recorded = c.recordedRequest;
    const QString fresh = c.newRequest;
    const std::string recordedRaw = recorded.toStdString();
    const std::string freshRaw = fresh.toStdString();
    const std::string longRaw = LongRequest.toStdString();

    // Both views of the requested-exams grid: a request with recorded
    // results, then one with its exam list.
    each(
        "open",
        [&conn, &c, recorded, fresh](benchmark::State &state) {
            for (auto _ : state) {
                ComponentPaths::open(conn, c, recorded);
                ComponentPaths::open(conn, c, fresh);
            }
        },
        [recordedRaw, freshRaw](BaselinePaths &b) {
            return [&b, recordedRaw, freshRaw](benchmark::State &state) {
                for (auto _ : state) {
                    b.open(recordedRaw);
                    b.open(freshRaw);
                }
            };
        });
    // A request with a long list of saved results.
    each(
        "open-" + std::to_string(LongRequestRows),
        [&conn, &c](benchmark::State &state) {
            for (auto _ : state)
                ComponentPaths::open(conn, c, LongRequest);
        },
        [longRaw](BaselinePaths &b) {
            return [&b, longRaw](benchmark::State &state) {
                for (auto _ : state)
                    b.open(longRaw);
            };
        });
    each(
        "lookup",
        [&conn, &c](benchmark::State &state) {
            for (auto _ : state)
                ComponentPaths::lookup(conn, c);
        },
        [](BaselinePaths &b) {
            return [&b](benchmark::State &state) {
                for (auto _ : state)
                    b.lookup();
            };
        });
    each(
        "takeover",
        [&conn, &c](benchmark::State &state) {
            for (auto _ : state)
                ComponentPaths::takeOver(conn, c);
        },
        [](BaselinePaths &b) {
            return [&b](benchmark::State &state) {
                for (auto _ : state)
                    b.takeOver();
            };
        });

    // Each save pair twice: CPU-bound (commits that wait for no disk, on
    // both sides: the targets apply) and durable (the engine's default
    // commit: reported with its spread, no target, since a checkpoint or a
    // sync lands on whichever side commits). The mode is set at the start of
    // every run of a side, outside its timing.
    auto mode = std::make_shared<CommitMode>(conn, engine == "sqlite");
    const auto savePair = [&](const std::shared_ptr<Saves> &s, bool durable, bool longSave) {
        const std::string name = "save-" + std::to_string(s->rows()) + (durable ? "-durable" : "");
        each(
            name,
            [&conn, s, mode, durable](benchmark::State &state) {
                mode->set(durable);
                for (auto _ : state)
                    ComponentPaths::save(conn, s->request);
            },
            [s, durable](BaselinePaths &b) {
                return [&b, s, durable](benchmark::State &state) {
                    b.setDurable(durable);
                    for (auto _ : state)
                        b.save(s->raw);
                };
            },
            !durable, longSave, longSave ? (BenchRun::quick() ? 2 : 5) : 0);
    };
    std::vector<std::shared_ptr<Saves>> shortSaves, longSaves;
    for (int rows : ShortSaves)
        shortSaves.push_back(savesOf(c, rows));
    for (int rows : LongSaves)
        longSaves.push_back(savesOf(c, rows));
    // Every timed save re-saves rows the request holds already.
    mode->set(false);
    ComponentPaths::save(conn, longSaves.back()->request);
    for (bool durable : {false, true})
        for (const auto &s : shortSaves)
            savePair(s, durable, false);
    for (const auto &s : longSaves)
        savePair(s, false, true);

    // A row of a long save costs what a row of a short one does; the same
    // for the baseline, which tells the engine's own growth from the component's.
    const std::string &first = baselines.front().label;
    const auto scale = [&](const Saves &large, const Saves &small, const char *suffix) {
        const std::string sizes = std::to_string(large.rows()) + "/" + std::to_string(small.rows());
        const auto name = [&engine, suffix](const Saves &s, const std::string &side) {
            return "save-" + std::to_string(s.rows()) + suffix + "/" + engine + "/" + side;
        };
        const bool judged = *suffix == 0;
        BenchRun::scaleRatio("scale-save/" + engine + (judged ? "" : std::string(suffix)), "per-row " + sizes,
                             name(large, "component"), double(large.rows()), name(small, "component"),
                             double(small.rows()), judged ? BenchRun::ScaleTarget : 0);
        BenchRun::scaleRatio("scale-save/" + engine + "-" + first + suffix, "per-row " + sizes, name(large, first),
                             double(large.rows()), name(small, first), double(small.rows()), 0);
    };
    scale(*longSaves.back(), *longSaves.front(), "");
    scale(*shortSaves.back(), *shortSaves.front(), "");
    scale(*shortSaves.back(), *shortSaves.front(), "-durable");
}

// Gives the long request its saved results, through the component's own save.
void fillLongRequest(Connection &conn, const PathCase &c)
{
    auto request = c.save(LongRequestRows);
    request.requestNum = LongRequest;
    for (auto &row : request.rows)
        row.requestNum = LongRequest;
    tessaly::resultentry::ResultSaver(conn).save(request);
}

} // namespace

int main(int argc, char **argv)
{
    BenchRun::fixAllocator();
    QCoreApplication app(argc, argv);
    BenchSettings settings;
    const PathCase c;

    EmbeddedLaboratory embedded;
    Connection sqliteConn;
    sqliteConn.open(embedded.connectionString());
    fillLongRequest(sqliteConn, c);
    SqliteClient sqliteClient(embedded.folder().toStdString());
    BaselinePaths sqliteBaseline(sqliteClient, sqliteConn.dialect(), c);
    registerEngine("sqlite", sqliteConn, c, {{"sqlite3", "", &sqliteBaseline, BenchRun::EngineTarget}});

    std::unique_ptr<ServerLaboratory> server;
    Connection serverConn;
    std::unique_ptr<OdbcClient> odbc;
    std::unique_ptr<LibpqClient> libpq;
    std::unique_ptr<BaselinePaths> odbcBaseline, libpqBaseline;
    if (const auto target = ServerTarget::fromEnvironment()) {
        settings.useServerDriver(target->driver);
        server = std::make_unique<ServerLaboratory>(*target);
        serverConn.open(server->target().connectionString());
        fillLongRequest(serverConn, c);
        const auto &dialect = dynamic_cast<const tessaly::db::ServerDialect &>(serverConn.dialect());
        odbc = std::make_unique<OdbcClient>(server->target().odbcConnectionString(), dialect);
        libpq = std::make_unique<LibpqClient>(server->target().libpqConnectionString(), dialect);
        odbcBaseline = std::make_unique<BaselinePaths>(*odbc, dialect, c);
        libpqBaseline = std::make_unique<BaselinePaths>(*libpq, dialect, c);
        registerEngine("postgresql", serverConn, c,
                       {{"odbc", "", odbcBaseline.get(), BenchRun::EngineTarget},
                        {"libpq", "-libpq", libpqBaseline.get(), BenchRun::LibpqTarget}});
    } else {
        std::fprintf(stderr, "bench_paths: no PostgreSQL test server in the environment (TESSALY_TEST_PG_*); "
                             "the PostgreSQL pairs are left out. scripts/bench.sh starts one.\n");
    }
    return BenchRun::main(argc, argv);
}
