// Cost of drawing a result report: the shipped cut-off template on a request
// of the demo laboratory, from reading its tables to the finished PDF. This is
// what a technologist waits for between "&View Result" and the viewer.
#include "database/LaboratoryBuilder.h"
#include "reporting/Report.h"
#include "reporting/ReportEngine.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using tessaly::reporting::Report;
using tessaly::reporting::ReportEngine;

std::shared_ptr<Report> openCutOffReport(const QString &laboratory, const QString &requestNum)
{
    auto report = ReportEngine().openReport(
        QDir(QStringLiteral(TESSALY_TEMPLATE_DIR)).filePath(QStringLiteral("LabPrint_WithCutOff_Result.RPT")));
    report->setTextProperty(QStringLiteral("ST. BRIGID'S GENERAL HOSPITAL"));
    for (auto &table : report->tables()) {
        table.moveToDatabase(QStringLiteral("LABORATORY"));
        table.setLogOnInfo(QStringLiteral("sqlite:") + laboratory, QStringLiteral("LABORATORY"), {}, {});
    }
    report->setParameterValues({QStringLiteral("DEPARTMENT OF LABORATORY MEDICINE"), QStringLiteral("14 Harbour Road"),
                                QStringLiteral("Ana Reyes, RMT"), QStringLiteral("DR. FRANCIS O'HARE"), requestNum,
                                QStringLiteral("2")});
    return report;
}

void BM_RenderCutOffReport(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString laboratory = dir.filePath(QStringLiteral("lab"));
    tessaly::db::LaboratoryBuilder::create(laboratory, true);
    const auto report = openCutOffReport(laboratory, QStringLiteral("24003"));
    for (auto _ : state) {
        const auto rendered = report->renderPdf();
        benchmark::DoNotOptimize(rendered.pdf.data());
    }
}
BENCHMARK(BM_RenderCutOffReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts and page painting need a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
