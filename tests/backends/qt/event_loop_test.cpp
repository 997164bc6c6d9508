// The Qt event loop's waits and its ending.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "backends/qt/qt_event_loop.h"

namespace plakaru::testing {
namespace {

using platform::WaitResult;

// -100 ms in the waitable timer's units of 100 ns.
constexpr std::int64_t kIn100ms = -100 * 10000;

TEST(QtEventLoop, TimerWaitSleepsUntilTheDueTime) {
    platform::qt::QtEventLoop events;
    auto timer = events.CreateWaitableTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->Set(kIn100ms));
    QElapsedTimer elapsed;
    elapsed.start();
    WaitResult result = WaitResult::Input;
    while (result == WaitResult::Input) result = events.WaitForTimerOrInput(*timer);
    EXPECT_EQ(result, WaitResult::TimerSignalled);
    EXPECT_GE(elapsed.elapsed(), 100);
}

TEST(QtEventLoop, InputEndsTheWaitBeforeTheTimer) {
    platform::qt::QtEventLoop events;
    auto timer = events.CreateWaitableTimer();
    timer->Set(-60'000LL * 10000);  // a minute away
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    WaitResult result = WaitResult::TimerSignalled;
    while (!ran) result = events.WaitForTimerOrInput(*timer);
    EXPECT_EQ(result, WaitResult::Input);
    timer->Cancel();
}

// One wait: it sleeps until the event arrives, dispatches it and returns, long before its limit.
TEST(QtEventLoop, WaitForInputDispatchesWhatArrives) {
    platform::qt::QtEventLoop events;
    QCoreApplication::processEvents();  // nothing left from before wakes the wait
    bool ran = false;
    QTimer::singleShot(20, [&] { ran = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    events.WaitForInput(std::chrono::seconds(5));
    EXPECT_TRUE(ran);
    EXPECT_LT(elapsed.elapsed(), 1000);
}

// A download runs a pass before every read and nothing else: after a pass that found nothing,
// the passes that follow at once skip the dispatcher for a moment, but a posted event is still
// dispatched by one of them, without any wait or other loop in between.
TEST(QtEventLoop, BackToBackPassesAfterAnEmptyOneStillDispatchWhatIsPosted) {
    platform::qt::QtEventLoop events;
    QCoreApplication::processEvents();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        events.ProcessPendingEvents();  // finds nothing: the next passes trust the loop is idle
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        while (!ran && elapsed.elapsed() < 5000) events.ProcessPendingEvents();
        EXPECT_TRUE(ran) << "never dispatched by the passes alone";
    }
}

// Quit from deep inside nested waits ends every wait and the loop with the status.
TEST(QtEventLoop, QuitUnwindsNestedWaitsAndRun) {
    platform::qt::QtEventLoop events;
    bool nestedWaitReturned = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(20, [&] { events.Quit(7); });
        auto timer = events.CreateWaitableTimer();
        timer->Set(-60'000LL * 10000);
        while (events.WaitForTimerOrInput(*timer) == WaitResult::Input) events.ProcessPendingEvents();
        nestedWaitReturned = true;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(events.Run(), 7);
    EXPECT_TRUE(nestedWaitReturned);
    EXPECT_LT(elapsed.elapsed(), 10'000) << "the nested wait returned when the program ended, not at its time";
    EXPECT_TRUE(events.Ending());
    // Once ending, nothing runs and the loop returns at once.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    events.ProcessPendingEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(events.Run(), 7);
    QCoreApplication::processEvents();  // leave no queued work to the next test
}

}  // namespace
}  // namespace plakaru::testing
