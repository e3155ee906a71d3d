// The component's side of the memory pair of bench_process: the report
// viewer control showing the result report of a request of the laboratory the
// connection settings name, opened as `tessaly-host report` opens it, until
// its first page has been drawn. With --html it writes the report's composed
// HTML instead, which the bare baselines and the peer draw.
//   bench_report_viewer REQUEST [--html FILE]
#include "automation/Clock.h"
#include "component/PatientContext.h"
#include "component/SessionConnection.h"
#include "component/SessionState.h"
#include "component/clsLISResultEntry.h"
#include "reporting/ComponentFolder.h"
#include "reporting/Report.h"
#include "reporting/ReportComposer.h"
#include "reporting/ReportDataSource.h"
#include "reporting/ReportProcedures.h"
#include "reporting/ReportViewerControl.h"
#include "reporting/ResultReportRule.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <exception>

using namespace tessaly;

namespace {

// The session's report as the report command opens it.
void openReport(const QString &requestNum)
{
    component::SessionState &s = component::SessionState::current();
    s.RequestNum = requestNum;
    component::clsLISResultEntry::readHospitalHeader();
    component::clsLISResultEntry::readReportLogon();
    component::Load_PatientContext(requestNum);
    const auto choice = reporting::ResultReportRule::choose(s);
    if (!choice)
        throw std::runtime_error("the request has no result report");
    reporting::Open_LabReport(reporting::ComponentFolder::filePath(choice->templateFile),
                              QString::fromLatin1(reporting::ResultReportRule::DatabaseName), choice->values);
}

bool writeHtml(const reporting::Report &report, const QString &path)
{
    const auto data = reporting::ReportDataSource::fetch(report.tables(), report.parameterFields());
    const reporting::ReportComposer composer(report, data, automation::Clock::currentDateTime());
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>");
    if (composer.hasPageHeader())
        html += composer.pageHeader(1, 1);
    html += composer.body();
    if (composer.hasPageFooter())
        html += composer.pageFooter(1, 1);
    html += QStringLiteral("</body></html>");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(html.toUtf8()) > 0;
}

int run(int argc, char **argv)
{
    QApplication application(argc, argv);
    const component::SessionConnection connection;
    openReport(QString::fromLocal8Bit(argv[1]));
    component::SessionState &s = component::SessionState::current();
    if (argc == 4)
        return writeHtml(*s.Report, QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    int status = 1;
    {
        reporting::ReportViewerControl viewer;
        viewer.setReport(s.Report);
        viewer.resize(1000, 1000); // as the bare view of the pair
        viewer.viewReport();
        viewer.show();
        if (QTest::qWaitForWindowExposed(&viewer)) {
            QTest::qWait(200); // the page is drawn
            viewer.grab();
            status = viewer.pageCount() > 0 ? 0 : 1;
        }
    }
    s.Report.reset();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 4 && qstrcmp(argv[2], "--html") == 0))
        return 2;
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_report_viewer: %s\n", error.what());
        return 1;
    }
}
