// Another workstation holds the laboratory's tables past the lock time-out
// while the window saves, on either engine (a write transaction on the
// embedded laboratory's file, a table lock on the server): the save gives up
// after the time-out, saying another workstation holds the request, leaves
// every saved table as it was, and the next save lands once the other lets go.
// While it waits, the window repaints and its timers run, and what the user
// does to it is ignored.
#include "DemoWindow.h"
#include "PgClient.h"
#include "SavedTables.h"

#include "database/Connection.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"
#include "widgets/RemarksBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

namespace lab = tessaly::testing;
using tessaly::widgets::MessageRequest;

const QString HeldInWords =
    QStringLiteral("Data was not saved! Error: [Another workstation holds this request");

// A write transaction of another workstation on the laboratory, open until
// released.
class OtherWorkstation
{
public:
    explicit OtherWorkstation(const lab::LaboratoryFixture &laboratory)
    {
        if (laboratory.onServer()) {
            m_server = std::make_unique<lab::PgClient>(laboratory.databaseName());
            m_server->exec(QStringLiteral("begin"));
            m_server->exec(QStringLiteral("lock table laboratory.tbLabLogbook in exclusive mode"));
        } else {
            m_embedded = laboratory.connect();
            m_embedded->execute(QStringLiteral("BEGIN IMMEDIATE"));
        }
    }

    void release()
    {
        if (m_server)
            m_server->exec(QStringLiteral("rollback"));
        else
            m_embedded->execute(QStringLiteral("ROLLBACK"));
    }

private:
    std::unique_ptr<lab::PgClient> m_server;
    std::unique_ptr<tessaly::db::Connection> m_embedded;
};

// Counts the paint events the window and its controls receive while a flag
// says the save is waiting.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *window, const bool &waiting)
        : m_window(window)
        , m_waiting(waiting)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_waiting && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            ++paints;
        return false;
    }

private:
    QWidget *m_window;
    const bool &m_waiting;
};

TEST(HeldLaboratory, ASaveBehindAnotherWorkstationsLockGivesUpAfterTheTimeOutWholeAndTheNextSaveLands)
{
    lab::DemoLaboratory laboratory;
    QList<MessageRequest> messages;
    const tessaly::widgets::ScopedMessageAnswerer answers([&](const MessageRequest &request) {
        messages << request;
        return request.defaultAnswer();
    });
    lab::setDemoRequest(lab::ExamList);
    auto window = lab::openDemoWindow();
    auto *save = window->findChild<QToolButton *>(QStringLiteral("cmdSave"));
    const QStringList before = lab::savedTables(laboratory);

    OtherWorkstation other(laboratory);
    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(save, Qt::LeftButton);
    const qint64 milliseconds = waited.elapsed();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().text.startsWith(HeldInWords)) << messages.first().text.toStdString();
    EXPECT_EQ(messages.first().style, 16);
    // The time-out of either engine (5 s), not a wait as long as the lock.
    EXPECT_GE(milliseconds, 4500);
    EXPECT_LT(milliseconds, 60000);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    other.release();
    EXPECT_EQ(lab::changedRows(before, lab::savedTables(laboratory)), "");

    messages.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    for (const MessageRequest &m : messages)
        ADD_FAILURE() << "the save after the lock: " << m.text.toStdString();
    const QStringList request{QStringLiteral("24001"), QStringLiteral("R-24-1001")};
    const QStringList after = lab::savedTables(laboratory);
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, request), lab::otherRequests(after, request)), "");
    EXPECT_EQ(laboratory.query(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001'"))
                  .field(0)
                  .toInteger(),
              3);
    EXPECT_EQ(laboratory.query(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'"))
                  .field(0)
                  .toInteger(),
              1);
}

TEST(HeldLaboratory, WhileASaveWaitsBehindTheLockTheWindowRepaintsAndIgnoresTheUser)
{
    lab::DemoLaboratory laboratory;
    // The save waits from the click until its failure is shown.
    bool waiting = false;
    QList<MessageRequest> messages;
    const tessaly::widgets::ScopedMessageAnswerer answers([&](const MessageRequest &request) {
        waiting = false;
        messages << request;
        return request.defaultAnswer();
    });
    lab::setDemoRequest(lab::ExamList);
    auto window = lab::openDemoWindow();
    auto *save = lab::control<QToolButton>(*window, "cmdSave");
    auto *exitButton = lab::control<QToolButton>(*window, "cmdClose");
    auto *remarks = lab::control<tessaly::widgets::RemarksBox>(*window, "txtRemarks");
    auto *sampleBox = lab::control<QLineEdit>(*window, "txtSampleNum");
    remarks->setText(QStringLiteral("haemolysed"));
    const QStringList before = lab::savedTables(laboratory);

    // A timer of the window's thread: it runs, and has the window repainted,
    // only while that thread is not stuck in the call.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, window.get(), [&] {
        if (!waiting)
            return;
        ++ticks;
        window->update();
    });
    const PaintCounter painted(window.get(), waiting);

    // Half a second into the wait the user tries what would end or change
    // the window: Exit, Esc, the close box, typing, a lookup by Enter, Save
    // again by its access key.
    bool triedDuringWait = false;
    bool closed = true;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer::singleShot(500, window.get(), [&] {
        triedDuringWait = waiting;
        if (const QCursor *shown = QApplication::overrideCursor())
            cursor = shown->shape();
        QTest::mouseClick(exitButton, Qt::LeftButton);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        closed = window->close();
        QTest::keyClicks(remarks, QStringLiteral(" typed"));
        QTest::keyClick(sampleBox, Qt::Key_Return);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    });

    OtherWorkstation other(laboratory);
    waiting = true;
    timer.start();
    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(save, Qt::LeftButton);
    const qint64 milliseconds = waited.elapsed();
    timer.stop();
    waiting = false;
    std::printf("held save: %lld ms until its failure; meanwhile the 50 ms timer ticked %d times, %d paint events\n",
                static_cast<long long>(milliseconds), ticks, painted.paints);

    EXPECT_TRUE(triedDuringWait);
    // About a hundred ticks in the 5 s the lock time-out lets it wait.
    EXPECT_GE(ticks, 10);
    EXPECT_GT(painted.paints, 0);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    // Nothing the user did got through: no question of Exit, no second save
    // or lookup, no window closed; the one message is the save's failure.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().text.startsWith(HeldInWords)) << messages.first().text.toStdString();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->result(), 0);
    EXPECT_EQ(remarks->text(), QStringLiteral("haemolysed"));
    EXPECT_FALSE(QApplication::overrideCursor());
    other.release();
    EXPECT_EQ(lab::changedRows(before, lab::savedTables(laboratory)), "");

    messages.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    for (const MessageRequest &m : messages)
        ADD_FAILURE() << "the save after the lock: " << m.text.toStdString();
    EXPECT_EQ(laboratory.query(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001' "
                                              "AND Remarks = 'haemolysed'"))
                  .field(0)
                  .toInteger(),
              3);
}

} // namespace
