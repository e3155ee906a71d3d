// The pairs of the result report: the cut-off report of a request of one
// page and of one of twenty pages, drawn by the report engine and drawn
// straight with QTextDocument onto QPdfWriter, on the embedded laboratory
// and, when the test server runs, on PostgreSQL.
#include "BenchRun.h"
#include "BenchSettings.h"
#include "EmbeddedLaboratory.h"
#include "LibpqClient.h"
#include "OdbcClient.h"
#include "PathCase.h"
#include "ReportCase.h"
#include "ServerLaboratory.h"
#include "SqliteClient.h"

#include "database/Connection.h"
#include "database/ServerDialect.h"
#include "reporting/ReportTable.h"
#include "resultentry/ResultSaver.h"

#include <QApplication>

#include <cstdio>

namespace {

using namespace tessaly::bench;
using tessaly::db::Connection;
using tessaly::reporting::ReportTable;

// The request a long report is drawn for: 24002, a cut-off form with a logbook entry.
const QString LongRequest = QStringLiteral("24002");
const QString ShortRequest = QStringLiteral("24003"); // three results, one page
constexpr int LongPages = 20;

// Gives the long request `rows` saved results, through the component's own save.
void fillLongRequest(Connection &conn, int rows)
{
    conn.execute(QStringLiteral("delete from %1 where RequestNum = ?")
                     .arg(conn.dialect().qualifiedName(QStringLiteral("Laboratory"), QStringLiteral("tbLabResultCutOff"))),
                 {tessaly::db::Value(LongRequest)});
    auto request = PathCase().save(rows);
    request.requestNum = LongRequest;
    for (auto &row : request.rows)
        row.requestNum = LongRequest;
    tessaly::resultentry::ResultSaver(conn).save(request);
}

int pagesOf(const QString &requestNum, const std::function<void(ReportTable &)> &logOn)
{
    auto report = openCutOffReport(requestNum);
    for (auto &table : report->tables())
        logOn(table);
    return report->renderPdf().pageCount;
}

// The row count that fills twenty pages, found on the embedded laboratory.
int fillTwentyPages(Connection &conn, const std::function<void(ReportTable &)> &logOn)
{
    int rows = 200;
    fillLongRequest(conn, rows);
    int pages = pagesOf(LongRequest, logOn);
    for (int attempt = 0; attempt < 8 && pages != LongPages; ++attempt) {
        const double perPage = double(rows) / std::max(1, pages);
        rows = std::max(1, int(rows + (LongPages - pages) * perPage + (pages < LongPages ? 0 : -perPage / 2)));
        fillLongRequest(conn, rows);
        pages = pagesOf(LongRequest, logOn);
    }
    return rows;
}

void registerReports(const std::string &engine, const std::vector<std::pair<std::string, ReportCase *>> &shortCases,
                     const std::vector<std::pair<std::string, ReportCase *>> &longCases)
{
    for (const auto &[name, cases] : {std::pair{std::string("report-1"), &shortCases},
                                      std::pair{std::string("report-20"), &longCases}}) {
        const std::string pair = name + "/" + engine;
        ReportCase *component = cases->front().second;
        BenchRun::side(pair, "component", [component](benchmark::State &state) {
            for (auto _ : state)
                component->component();
        });
        bool first = true;
        for (const auto &[label, reportCase] : *cases) {
            ReportCase *baseline = reportCase;
            BenchRun::side(pair, label, [baseline](benchmark::State &state) {
                for (auto _ : state)
                    baseline->baseline();
            });
            BenchRun::ratio(name + "/" + engine + (first ? "" : "-" + label), pair + "/component", pair + "/" + label,
                            label == "libpq" ? BenchRun::LibpqTarget : BenchRun::EngineTarget);
            first = false;
        }
    }
    // A page of a long report costs what the page of a short one does.
    const int pages = longCases.front().second->pageCount();
    BenchRun::scaleRatio("scale-report/" + engine, "per-page " + std::to_string(pages) + "/1",
                         "report-20/" + engine + "/component", pages, "report-1/" + engine + "/component", 1,
                         BenchRun::ScaleTarget);
    const std::string &label = longCases.front().first;
    BenchRun::scaleRatio("scale-report/" + engine + "-" + label, "per-page " + std::to_string(pages) + "/1",
                         "report-20/" + engine + "/" + label, pages, "report-1/" + engine + "/" + label, 1, 0);
}

} // namespace

int main(int argc, char **argv)
{
    BenchRun::fixAllocator();
    // Fonts and page painting need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSettings settings;

    EmbeddedLaboratory embedded;
    Connection sqliteConn;
    sqliteConn.open(embedded.connectionString());
    const QString folder = embedded.folder();
    const auto sqliteLogOn = [folder](ReportTable &table) {
        table.moveToDatabase(QStringLiteral("LABORATORY"));
        table.setLogOnInfo(QStringLiteral("sqlite:") + folder, QStringLiteral("LABORATORY"), {}, {});
    };
    const int longRows = fillTwentyPages(sqliteConn, sqliteLogOn);
    const auto sqliteClient = [folder] { return std::unique_ptr<RawClient>(new SqliteClient(folder.toStdString())); };
    ReportCase sqliteShort(ShortRequest, sqliteLogOn, sqliteConn.dialect(), sqliteClient);
    ReportCase sqliteLong(LongRequest, sqliteLogOn, sqliteConn.dialect(), sqliteClient);
    benchmark::AddCustomContext("report-20/sqlite", std::to_string(longRows) + " result rows, " +
                                                        std::to_string(sqliteLong.pageCount()) + " pages");
    registerReports("sqlite", {{"qtextdocument", &sqliteShort}}, {{"qtextdocument", &sqliteLong}});

    std::unique_ptr<ServerLaboratory> server;
    Connection serverConn;
    std::vector<std::unique_ptr<ReportCase>> serverCases;
    if (const auto target = ServerTarget::fromEnvironment()) {
        settings.useServerDriver(target->driver);
        server = std::make_unique<ServerLaboratory>(*target);
        const ServerTarget where = server->target();
        serverConn.open(where.connectionString());
        fillLongRequest(serverConn, longRows);
        const auto &dialect = dynamic_cast<const tessaly::db::ServerDialect &>(serverConn.dialect());
        const auto logOn = [where](ReportTable &table) {
            table.moveToDatabase(QStringLiteral("LABORATORY"));
            table.setLogOnInfo(where.host + u',' + where.port, QStringLiteral("LABORATORY"), where.user, {});
        };
        const auto odbc = [where, &dialect] {
            return std::unique_ptr<RawClient>(new OdbcClient(where.odbcConnectionString(), dialect));
        };
        const auto libpq = [where, &dialect] {
            return std::unique_ptr<RawClient>(new LibpqClient(where.libpqConnectionString(), dialect));
        };
        for (const QString &request : {ShortRequest, LongRequest})
            for (const auto &client : {ReportCase::ClientFactory(odbc), ReportCase::ClientFactory(libpq)})
                serverCases.push_back(std::make_unique<ReportCase>(request, logOn, dialect, client));
        benchmark::AddCustomContext("report-20/postgresql", std::to_string(serverCases[2]->pageCount()) + " pages");
        registerReports("postgresql", {{"odbc", serverCases[0].get()}, {"libpq", serverCases[1].get()}},
                        {{"odbc", serverCases[2].get()}, {"libpq", serverCases[3].get()}});
    } else {
        std::fprintf(stderr, "bench_report: no PostgreSQL test server in the environment (TESSALY_TEST_PG_*); "
                             "the PostgreSQL pairs are left out. scripts/bench.sh starts one.\n");
    }
    return BenchRun::main(argc, argv);
}
