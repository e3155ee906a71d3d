#include "DemoTour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>

namespace tessaly::host {

namespace {

constexpr int TickMs = 100;
constexpr int StepTimeoutTicks = 300; // 30 s for any one window to appear

QWidget *topLevel(const char *objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(objectName))
            return w;
    return nullptr;
}

template<class W>
W *child(const char *window, const char *name)
{
    QWidget *w = topLevel(window);
    return w ? w->findChild<W *>(QLatin1String(name)) : nullptr;
}

bool isActiveModal(const char *objectName)
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && modal->objectName() == QLatin1String(objectName);
}

void clickCell(QTableWidget *grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QMessageBox *activeMessageBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// Presses the message box's default button (OK on information messages).
void acknowledge(QMessageBox *box)
{
    QAbstractButton *button = box->defaultButton();
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

DemoTour::DemoTour(QString outputFolder, QObject *parent)
    : QObject(parent)
    , m_outputFolder(std::move(outputFolder))
{
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &DemoTour::tick);
}

void DemoTour::start()
{
    QDir().mkpath(m_outputFolder);
    addSteps();
    m_timer.start();
}

void DemoTour::step(QString description, std::function<bool()> ready, std::function<void()> act)
{
    m_steps.push_back({std::move(description), std::move(ready), std::move(act)});
}

void DemoTour::addSteps()
{
    step(QStringLiteral("the result-entry window opens"), [] { return isActiveModal("frmDownloaded"); },
         [this] { screenshot(topLevel("frmDownloaded"), QStringLiteral("result-entry.png")); });

    // The technologist does not know the sample number: empties the box and
    // presses Enter, which opens the sample search.
    step(QStringLiteral("the sample number box takes the focus"),
         [] { return child<QLineEdit>("frmDownloaded", "txtSampleNum") != nullptr; },
         [] {
             auto *box = child<QLineEdit>("frmDownloaded", "txtSampleNum");
             box->setFocus();
             QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(box, Qt::Key_Delete);
             QTest::keyClick(box, Qt::Key_Return);
         });
    step(QStringLiteral("the sample search lists today's samples"), [] { return isActiveModal("frmSampleSearch"); },
         [this] {
             screenshot(topLevel("frmSampleSearch"), QStringLiteral("sample-search.png"));
             auto *grid = child<QTableWidget>("frmSampleSearch", "msfgSampleNum");
             // The request's own sample, 101, is the first one listed.
             clickCell(grid, 1, 0);
         });

    step(QStringLiteral("the downloads of the picked sample are shown"),
         [] {
             auto *button = child<QAbstractButton>("frmDownloaded", "cmdResetResult");
             return isActiveModal("frmDownloaded") && button && button->isEnabled();
         },
         [] { QTest::mouseClick(child<QAbstractButton>("frmDownloaded", "cmdResetResult"), Qt::LeftButton); });

    step(QStringLiteral("the results are taken over"),
         [] {
             auto *grid = child<QTableWidget>("frmDownloaded", "msfgRequest");
             return grid && grid->item(1, 4) && !grid->item(1, 4)->text().isEmpty();
         },
         [] {
             // Correct the first value in column 3 with the floating editor.
             auto *grid = child<QTableWidget>("frmDownloaded", "msfgRequest");
             clickCell(grid, 1, 3);
             auto *editor = child<QLineEdit>("frmDownloaded", "txtResult");
             QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(editor, QStringLiteral("0.48"));
             QTest::keyClick(editor, Qt::Key_Return);
         });

    step(QStringLiteral("the accession number is typed"),
         [] { return child<QLineEdit>("frmDownloaded", "txtAccNum") != nullptr; },
         [] {
             auto *accession = child<QLineEdit>("frmDownloaded", "txtAccNum");
             QTest::mouseClick(accession, Qt::LeftButton);
             QTest::keyClick(accession, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(accession, QStringLiteral("ACC-24001"));
             QTest::keyClick(accession, Qt::Key_Tab);
         });

    step(QStringLiteral("View Result saves and opens the report"),
         [] { return isActiveModal("frmDownloaded"); },
         [this] {
             screenshot(topLevel("frmDownloaded"), QStringLiteral("result-entry-filled.png"));
             QTest::mouseClick(child<QAbstractButton>("frmDownloaded", "cmdPrint"), Qt::LeftButton);
         });

    step(QStringLiteral("the report viewer shows the result for verification"),
         [] {
             auto *verify = child<QAbstractButton>("frmReportViewer", "cmdVerify");
             return isActiveModal("frmReportViewer") && verify && verify->isVisible();
         },
         [this] {
             screenshot(topLevel("frmReportViewer"), QStringLiteral("report-viewer.png"));
             QTest::mouseClick(child<QAbstractButton>("frmReportViewer", "cmdVerify"), Qt::LeftButton);
         });

    // The request is marked for fax: the viewer's verification and the run's
    // export each tell the user where the PDF went.
    for (int message = 1; message <= 2; ++message)
        step(QStringLiteral("the fax message %1 is acknowledged").arg(message),
             [] { return activeMessageBox() != nullptr; },
             [] { acknowledge(activeMessageBox()); });

    step(QStringLiteral("the result-entry window closes"),
         [] { return topLevel("frmDownloaded") == nullptr; }, [] {});
}

void DemoTour::tick()
{
    if (m_steps.empty()) {
        m_timer.stop();
        return;
    }
    Step &next = m_steps.front();
    if (!next.ready()) {
        if (++m_waitedTicks > StepTimeoutTicks)
            fail(QStringLiteral("timed out waiting until %1").arg(next.description));
        return;
    }
    m_waitedTicks = 0;
    QTextStream(stdout) << "Demo: " << next.description << Qt::endl;
    const auto act = next.act;
    m_steps.pop_front();
    act();
}

void DemoTour::fail(const QString &why)
{
    m_failed = true;
    m_failure = why;
    if (QMessageBox *box = activeMessageBox())
        m_failure += QStringLiteral(" (a message says: %1)").arg(box->text());
    m_steps.clear();
    m_timer.stop();
    // Close whatever is open so that the host's call returns.
    for (int i = 0; i < 10; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        modal->close();
    }
}

void DemoTour::screenshot(QWidget *window, const QString &name)
{
    if (!window)
        return;
    const QString path = QDir(m_outputFolder).filePath(name);
    if (window->grab().save(path))
        m_screenshots << path;
}

} // namespace tessaly::host
