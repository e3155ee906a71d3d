// Opens the result-entry window on demo request 24001 of a fresh demo
// laboratory and saves a picture of it: resultentry_screenshot OUTPUT.png.
// Runs on any Qt platform, the offscreen one included.
#include "SessionLaboratory.h"

#include "component/PatientContext.h"
#include "component/SessionState.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

using namespace tessaly;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [REQUEST]\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString request = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("24001");

    const tessaly::testing::SessionLaboratory lab;
    auto &session = component::SessionState::current();
    session.RequestNum = request;
    session.EmployeeCode = QStringLiteral("MT01");
    component::Load_PatientContext(request);

    resultentry::frmDownloaded window;
    window.Fill_Results();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("The result-entry window was not exposed; the screenshot may be empty.");

    // Show the editor at work on the first exam.
    auto *grid = window.findChild<widgets::FlexGrid *>(QStringLiteral("msfgRequest"));
    const QPoint centre = grid->cellRect(1, 3).center();
    QWidget *cells = grid->childAt(centre);
    QTest::mouseClick(cells, Qt::LeftButton, {}, cells->mapFrom(grid, centre));
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("txtResult")), QStringLiteral("0.47"));
    window.findChild<QLineEdit *>(QStringLiteral("txtAccNum"))->setText(QStringLiteral("101"));
    QCoreApplication::processEvents();

    if (!window.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
