// A blocking call run by BusyCall: the caller's thread goes on painting and
// running its timers while the call waits on another thread, the user's
// input is dropped, the window refuses to close, the wait cursor shows, and
// the call's result or exception comes back to the caller.
#include "ModalDriver.h"
#include "automation/AutomationError.h"
#include "widgets/BusyCall.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

using tessaly::automation::AutomationError;
using tessaly::widgets::BusyCall;

namespace {

// Far longer than any wait the tests expect: a call that sees nothing of the
// caller's thread by then gives up, and the test fails instead of hanging.
constexpr auto Bound = std::chrono::seconds(20);

// Blocks the calling (worker) thread until `done` says so or the bound is
// reached; true when `done` said so.
bool blockUntil(const std::function<bool()> &done)
{
    const auto until = std::chrono::steady_clock::now() + Bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A small window: a button that counts its clicks (with an access key), a
// text box, and the paint events the window receives.
class Window : public QWidget
{
public:
    Window()
    {
        setObjectName(QStringLiteral("busyWindow"));
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("&Go"), this);
        box = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(box);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        resize(200, 100);
    }

    QPushButton *button;
    QLineEdit *box;
    int clicks = 0;
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class BusyCallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void timersRunAndTheWindowRepaintsWhileTheCallWaits();
    void theCallRunsOnAnotherThreadAndItsResultComesBack();
    void theUsersInputIsDroppedAndTheWindowStaysOpen();
    void theWaitCursorShowsForTheCallOnly();
    void exceptionsComeBackWithTheirKind();
    void aSecondCallWhileOneWaitsIsRefused();
    void aMessageBoxShownDuringTheWaitCanBeAnswered();
    void awayFromTheApplicationsThreadTheCallRunsInPlace();
};

void BusyCallTest::cleanup()
{
    TESSALY_VERIFY_NO_WINDOW_LEFT_OPEN();
}

void BusyCallTest::timersRunAndTheWindowRepaintsWhileTheCallWaits()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<int> ticks{0};
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, &window, [&] {
        ++ticks;
        window.update();
    });
    timer.start();
    const int paintsBefore = window.paints;
    // The call goes on only once the caller's thread has run its timer five
    // times and painted the window twice: a caller blocked in the call would
    // do neither before the bound.
    const bool sawThem = BusyCall::run(&window, [&] {
        return blockUntil([&] { return ticks >= 5 && window.paints >= paintsBefore + 2; });
    });
    QVERIFY(sawThem);
}

void BusyCallTest::theCallRunsOnAnotherThreadAndItsResultComesBack()
{
    Window window;
    const std::thread::id caller = std::this_thread::get_id();
    const std::thread::id worker = BusyCall::run(&window, [] { return std::this_thread::get_id(); });
    QVERIFY(worker != caller);
    QCOMPARE(BusyCall::run(&window, [] { return QStringLiteral("three rows"); }), QStringLiteral("three rows"));
    int sideEffect = 0;
    BusyCall::run(&window, [&] { sideEffect = 7; });
    QCOMPARE(sideEffect, 7);
    QVERIFY(!BusyCall::isWaiting());
}

void BusyCallTest::theUsersInputIsDroppedAndTheWindowStaysOpen()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.box->setFocus();
    std::atomic<bool> tried{false};
    bool closed = true;
    // While the call waits: a click, typing, the access key, Esc and the
    // window's closing, each as the user would give it.
    QTimer::singleShot(20, &window, [&] {
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTest::keyClicks(window.box, QStringLiteral("12"));
        QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
        QTest::keyClick(window.box, Qt::Key_Escape);
        closed = window.close();
        tried = true;
    });
    QVERIFY(BusyCall::run(&window, [&] { return blockUntil([&] { return tried.load(); }); }));
    // An access key clicks its button after a short animation: long enough.
    QTest::qWait(300);
    QCOMPARE(window.clicks, 0);
    QCOMPARE(window.box->text(), QString());
    QVERIFY(!closed);
    QVERIFY(window.isVisible());

    // Once the call is done, the same input works again.
    QTest::mouseClick(window.button, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    QTest::keyClicks(window.box, QStringLiteral("12"));
    QTRY_COMPARE(window.clicks, 2);
    QCOMPARE(window.box->text(), QStringLiteral("12"));
    QVERIFY(window.close());
}

void BusyCallTest::theWaitCursorShowsForTheCallOnly()
{
    Window window;
    std::atomic<bool> looked{false};
    Qt::CursorShape during = Qt::ArrowCursor;
    QTimer::singleShot(0, &window, [&] {
        if (const QCursor *cursor = QApplication::overrideCursor())
            during = cursor->shape();
        looked = true;
    });
    QVERIFY(BusyCall::run(&window, [&] { return blockUntil([&] { return looked.load(); }); }));
    QCOMPARE(during, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
}

void BusyCallTest::exceptionsComeBackWithTheirKind()
{
    Window window;
    try {
        BusyCall::run(&window, [] { throw AutomationError(-2147467259, QStringLiteral("Lock not available")); });
        QFAIL("no failure came back");
    } catch (const AutomationError &e) {
        QCOMPARE(e.number(), -2147467259);
        QCOMPARE(e.description(), QStringLiteral("Lock not available"));
    }
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, BusyCall::run(&window, []() -> int { throw std::out_of_range("row 9"); }));
    // A failed call leaves nothing held: the next one runs and input works.
    QCOMPARE(BusyCall::run(&window, [] { return 1; }), 1);
    QVERIFY(!QApplication::overrideCursor());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(window.clicks, 1);
    window.close();
}

void BusyCallTest::aSecondCallWhileOneWaitsIsRefused()
{
    Window window;
    std::atomic<bool> tried{false};
    QString refusal;
    bool secondRan = false;
    QTimer::singleShot(0, &window, [&] {
        try {
            BusyCall::run(&window, [&] { secondRan = true; });
        } catch (const AutomationError &e) {
            refusal = e.description();
        }
        tried = true;
    });
    QVERIFY(BusyCall::run(&window, [&] { return blockUntil([&] { return tried.load(); }); }));
    QVERIFY(!secondRan);
    QCOMPARE(refusal, QStringLiteral("The laboratory is still busy with the call before; try again when it has ended."));
}

void BusyCallTest::aMessageBoxShownDuringTheWaitCanBeAnswered()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tessaly::testing::ModalDriver driver;
    driver.whenShown<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    std::atomic<bool> answered{false};
    QTimer::singleShot(0, &window, [&] {
        QMessageBox::information(&window, QStringLiteral("Busy"), QStringLiteral("Shown while a call waits"));
        answered = true;
    });
    QVERIFY(BusyCall::run(&window, [&] { return blockUntil([&] { return answered.load(); }); }));
    QVERIFY(driver.acted());
    QVERIFY(!driver.gaveUp());
    window.close();
}

void BusyCallTest::awayFromTheApplicationsThreadTheCallRunsInPlace()
{
    std::thread::id ranOn;
    std::thread::id other;
    std::thread thread([&] {
        other = std::this_thread::get_id();
        BusyCall::run(nullptr, [&] { ranOn = std::this_thread::get_id(); });
    });
    thread.join();
    QVERIFY(ranOn == other);
}

QTEST_MAIN(BusyCallTest)
#include "BusyCallTest.moc"
