// The scale pairs of opening a request: the same open on a laboratory of
// 1,000,000 generated requests and on one of 10,000, so that 1.00 means the
// open does not grow with the laboratory. The raw engine's open runs beside
// both, which tells a layer's growth from the statements' own.
#include "BaselinePaths.h"
#include "BenchRun.h"
#include "ComponentPaths.h"
#include "ScaleLaboratory.h"
#include "SqliteClient.h"

#include "database/Connection.h"
#include "database/LaboratoryBuilder.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using namespace tessaly::bench;
using tessaly::db::Connection;
using tessaly::db::Value;

// One generated laboratory opened on both sides, with the requests it opens.
struct ScaleSide
{
    std::string label; // its request count
    Connection conn;
    std::unique_ptr<SqliteClient> client;
    PathCase c;
    QString recorded; // a request with saved results, in the middle of the generated ones
    QString fresh;    // one without
    std::unique_ptr<BaselinePaths> baseline;
};

// The first generated request from the middle on whose order the analyser
// AX1 has a worklist row, with or without saved results.
QString middleRequest(Connection &conn, int64_t requests, bool withResults)
{
    const QString middle = QString::number(1000000 + requests / 2);
    const auto rows = conn.execute(
        QStringLiteral("select r.RequestNum from main.tbLabRequest r"
                       " join main.tbLabInstrumentHemaWorkList w on w.refnum = r.RefNum and w.InstrumentID = 'AX1'"
                       " where r.RequestNum >= ? and length(r.RequestNum) = 7 and %1 exists"
                       " (select 1 from main.tbLabResultCutOff c where c.RequestNum = r.RequestNum)"
                       " order by r.RequestNum limit 1")
            .arg(withResults ? QString() : QStringLiteral("not")),
        {Value(middle)});
    if (rows.recordCount() == 0)
        throw std::runtime_error("the generated laboratory has no request to open");
    return rows.field(QStringLiteral("RequestNum")).toText();
}

std::unique_ptr<ScaleSide> openSide(const ScaleLaboratory &lab)
{
    auto side = std::make_unique<ScaleSide>();
    side->label = std::to_string(lab.requests());
    side->conn.open(tessaly::db::LaboratoryBuilder::connectionString(lab.folder()));
    side->client = std::make_unique<SqliteClient>(lab.folder().toStdString());
    side->recorded = middleRequest(side->conn, lab.requests(), true);
    side->fresh = middleRequest(side->conn, lab.requests(), false);
    side->baseline = std::make_unique<BaselinePaths>(*side->client, side->conn.dialect(), side->c);
    return side;
}

void registerSide(ScaleSide &side)
{
    const std::string pair = "open-" + side.label + "/sqlite";
    ScaleSide *s = &side;
    BenchRun::side(pair, "component", [s](benchmark::State &state) {
        for (auto _ : state) {
            ComponentPaths::open(s->conn, s->c, s->recorded);
            ComponentPaths::open(s->conn, s->c, s->fresh);
        }
    });
    const std::string recorded = s->recorded.toStdString();
    const std::string fresh = s->fresh.toStdString();
    BenchRun::side(pair, "sqlite3", [s, recorded, fresh](benchmark::State &state) {
        for (auto _ : state) {
            s->baseline->open(recorded);
            s->baseline->open(fresh);
        }
    });
    BenchRun::ratio(pair, pair + "/component", pair + "/sqlite3");
}

int64_t sizeFrom(const char *variable, int64_t fallback)
{
    const QByteArray value = qgetenv(variable);
    bool ok = false;
    const int64_t n = value.toLongLong(&ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    BenchRun::fixAllocator();
    QCoreApplication app(argc, argv);
    const int64_t large = sizeFrom("BENCH_SCALE_LARGE", 1000000);
    const int64_t small = sizeFrom("BENCH_SCALE_SMALL", 10000);

    QString why;
    const auto largeLab = ScaleLaboratory::obtain(large, why);
    const auto smallLab = largeLab ? ScaleLaboratory::obtain(small, why) : std::nullopt;
    std::unique_ptr<ScaleSide> largeSide, smallSide;
    if (largeLab && smallLab) {
        largeSide = openSide(*largeLab);
        smallSide = openSide(*smallLab);
        registerSide(*largeSide);
        registerSide(*smallSide);
        const std::string sizes = largeSide->label + "/" + smallSide->label;
        BenchRun::scaleRatio("scale-open/sqlite", sizes, "open-" + largeSide->label + "/sqlite/component", 1,
                             "open-" + smallSide->label + "/sqlite/component", 1);
        BenchRun::scaleRatio("scale-open/sqlite-sqlite3", sizes, "open-" + largeSide->label + "/sqlite/sqlite3", 1,
                             "open-" + smallSide->label + "/sqlite/sqlite3", 1);
    } else {
        std::fprintf(stderr, "bench_scale: the scale pairs are left out: %s.\n", qPrintable(why));
    }
    return BenchRun::main(argc, argv);
}
