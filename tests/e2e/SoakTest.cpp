// A day's work in one process: create the component, open a request, take
// the analyser's results over, save, verify, export and release, a thousand
// times (SOAK_CYCLES to change it). After a warm-up the process's memory and
// open file descriptors stay level: growth under 5 %.
// SOAK_SHOW_DESCRIPTORS=1 prints the figures every hundred cycles, the open
// descriptors and threads at the end; SOAK_QUICK_EXIT=1 ends the process
// right after the last measurement, so that a heap profiler (heaptrack)
// reports what the work kept as leaked.
#include "LaboratoryFixture.h"
#include "ModalDriver.h"

#include "component/clsLISResultEntry.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmapCache>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

using tessaly::component::clsLISResultEntry;
using tessaly::testing::LaboratoryFixture;
using tessaly::testing::ModalDriver;

namespace {

// Memory the process holds: what the allocator keeps free is handed back
// first, so that the figure is what the work retains, not the heap's luck.
// Bounded caches (pixmaps of drawn pages, at most QPixmapCache's limit) are
// emptied too: they fill up to their limit and stay, which is no growth.
long residentKilobytes()
{
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100); // idle pool threads end
    QPixmapCache::clear();
    ::malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

QStringList descriptorTargets()
{
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        targets << QFile::symLinkTarget(fds.filePath(fd));
    return targets;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

template<class W>
W *control(QWidget *window, const char *name)
{
    return window->findChild<W *>(QString::fromLatin1(name));
}

// One cycle of the typical road on request 24001.
bool oneCycle(const LaboratoryFixture &lab)
{
    clsLISResultEntry entry;
    entry.setEmployeeCode(QStringLiteral("MT01"));
    entry.setEmployeeName(QStringLiteral("Ana Reyes, RMT"));
    entry.setSupervisorId(QStringLiteral("SUP01"));
    entry.setEntryMode(1);
    ModalDriver viewer;
    viewer.whenShown(QStringLiteral("frmReportViewer"), [](QWidget *w) {
        QTest::mouseClick(control<QAbstractButton>(w, "cmdVerify"), Qt::LeftButton);
    });
    ModalDriver window;
    window.whenShown(QStringLiteral("frmDownloaded"), [](QWidget *w) {
        QTest::mouseClick(control<QAbstractButton>(w, "cmdResetResult"), Qt::LeftButton);
        control<QLineEdit>(w, "txtAccNum")->setText(QStringLiteral("ACC-SOAK"));
        QTest::mouseClick(control<QAbstractButton>(w, "cmdPrint"), Qt::LeftButton);
    });
    entry.Show_ResultEntry(QStringLiteral("24001"));
    const bool done = window.acted() && viewer.acted() && !window.gaveUp() && !viewer.gaveUp();
    // The scripted answerer keeps every message it answered: the test's own
    // record, not the component's.
    tessaly::widgets::MessageBoxService::clearShown();
    // The next cycle saves and verifies afresh.
    lab.query(QStringLiteral("DELETE FROM tbLabResultVerification WHERE RequestNum = '24001'"));
    lab.query(QStringLiteral("DELETE FROM tbLabResultCutOff WHERE RequestNum = '24001'"));
    return done && QFile::exists(QDir(lab.faxFolder()).filePath(QStringLiteral("24001.pdf")));
}

} // namespace

TEST(Soak, MemoryAndDescriptorsStayLevelOverADaysWork)
{
    tessaly::resultentry::installResultEntryWindow();
    // Qt's thread pool (the viewer draws pages on it) keeps idle threads for
    // half a minute, each with its stack and descriptors; here they go as
    // soon as they are idle, so the figures show what the work keeps.
    QThreadPool::globalInstance()->setExpiryTimeout(20);
    // The window's database calls run on a worker thread (widgets/BusyCall),
    // which allocates from a malloc arena of its own. glibc raises its trim
    // threshold after a large block is freed, and malloc_trim hands back the
    // free top of the main arena only: the worker's would stay counted,
    // though nothing holds it. A fixed threshold lets every free hand it back.
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    LaboratoryFixture lab({.sibling = tessaly::testing::Sibling::Registered});
    const tessaly::widgets::ScopedMessageAnswerer answers(
        [](const tessaly::widgets::MessageRequest &request) { return request.defaultAnswer(); });
    const int cycles = qEnvironmentVariableIsSet("SOAK_CYCLES") ? qEnvironmentVariableIntValue("SOAK_CYCLES") : 1000;
    const int warmUp = std::max(1, cycles / 5);

    long warmMemory = 0;
    int warmDescriptors = 0;
    for (int i = 1; i <= cycles; ++i) {
        ASSERT_TRUE(oneCycle(lab)) << "cycle " << i;
        if (qEnvironmentVariableIsSet("SOAK_SHOW_DESCRIPTORS") && i % 100 == 0)
            std::printf("cycle %d: %ld kB, heap in use %zu kB\n", i, residentKilobytes(), mallinfo2().uordblks / 1024);
        if (i == warmUp) {
            warmMemory = residentKilobytes();
            warmDescriptors = openDescriptors();
        }
    }
    const long memory = residentKilobytes();
    const int descriptors = openDescriptors();
    if (qEnvironmentVariableIsSet("SOAK_QUICK_EXIT")) // for a heap profiler: what is live now counts as kept
        std::_Exit(0);
    std::printf("soak: %d cycles; after warm-up %ld kB, %d descriptors; at the end %ld kB, %d descriptors; "
                "heap in use %zu kB\n",
                cycles, warmMemory, warmDescriptors, memory, descriptors, mallinfo2().uordblks / 1024);
    if (qEnvironmentVariableIsSet("SOAK_SHOW_DESCRIPTORS")) {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Rss") || line.startsWith("VmRSS"))
                std::printf("%s\n", line.constData());
        std::printf("mmapped heap %zu kB\n", mallinfo2().hblkhd / 1024);
    }
    if (qEnvironmentVariableIsSet("SOAK_SHOW_DESCRIPTORS"))
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            comm.open(QIODevice::ReadOnly);
            std::printf("thread %s: %s", qPrintable(task), comm.readAll().constData());
        }
    if (qEnvironmentVariableIsSet("SOAK_SHOW_DESCRIPTORS"))
        std::printf("%s\n", qPrintable(descriptorTargets().join(QLatin1Char('\n'))));
    EXPECT_LE(memory, warmMemory * 105 / 100);
    EXPECT_LE(descriptors, warmDescriptors * 105 / 100);
}
