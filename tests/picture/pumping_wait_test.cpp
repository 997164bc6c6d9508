#include "picture/pumping_wait.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"

namespace plakaru::picture {
namespace {

// Counts the fallback sleeps, so a test can tell which way the wait went.
class CountingEventLoop : public fakes::FakeEventLoop {
public:
    using FakeEventLoop::FakeEventLoop;
    int inputWaits = 0;
    void WaitForInput(std::chrono::milliseconds limit) override {
        ++inputWaits;
        FakeEventLoop::WaitForInput(limit);
    }
};

class PumpingWaitTest : public ::testing::Test {
protected:
    [[nodiscard]] long long ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(fakes.clock.now.time_since_epoch())
            .count();
    }
    // Posts a chain of `count` events, each posting the next when it runs: input that keeps
    // arriving during the wait. The last one runs `last`.
    void PostChain(int count, std::function<void()> last = {}) {
        events.Post([this, count, last] {
            ++eventsRun;
            if (count > 1) {
                PostChain(count - 1, last);
            } else if (last) {
                last();
            }
        });
    }

    fakes::FakePlatform fakes;
    CountingEventLoop events{fakes.clock};
    Context ctx{fakes.form,         events,      fakes.messages, fakes.web,      fakes.pageDriver,
                fakes.moduleLoader, fakes.files, fakes.clock,    fakes.settings, fakes.skin, fakes.fileDialogs};
    int eventsRun = 0;
};

struct WaitCase {
    const char* name;
    bool failTimers;
    bool failWaits;
    bool expectFallback;
};

const WaitCase kWaysToWait[] = {
    {"waitable timer", false, false, false},
    {"no timer can be made", true, false, true},
    {"the wait fails", false, true, true},
};

// Each event takes 300 ms of clock time: the wait's end is fixed when it starts, not moved by
// the input that arrives meanwhile.
constexpr auto kEventCost = std::chrono::milliseconds(300);

TEST_F(PumpingWaitTest, ReturnsAfterItsTimeAndDispatchesEventsMeanwhile) {
    events.eventCost = kEventCost;
    for (const auto& row : kWaysToWait) {
        SCOPED_TRACE(row.name);
        const long long start = ElapsedMs();
        eventsRun = 0;
        events.inputWaits = 0;
        events.failTimers = row.failTimers;
        events.failWaits = row.failWaits;
        const int processCallsBefore = events.processCalls;

        PostChain(5);
        PumpingWait(ctx, 2000);

        // The event already waiting is dispatched first; the 2000 ms run from after it.
        EXPECT_EQ(ElapsedMs() - start, kEventCost.count() + 2000);
        EXPECT_EQ(eventsRun, 5);
        EXPECT_FALSE(events.HasPending());
        EXPECT_EQ(events.inputWaits > 0, row.expectFallback);
        // One dispatch per arriving event, plus the ones before and after: no spinning.
        EXPECT_LE(events.processCalls - processCallsBefore, 5 + 3);
    }
}

// Input that keeps arriving for far longer than the wait does not stretch it: the wait ends
// within an event or two of its time (the first dispatch before the clock starts, the last one
// after the timer).
TEST_F(PumpingWaitTest, InputThatNeverStopsDoesNotStretchTheWait) {
    for (const auto& row : kWaysToWait) {
        SCOPED_TRACE(row.name);
        fakes::FakeClock clock;
        CountingEventLoop loop{clock};
        Context local{fakes.form,         loop,        fakes.messages, fakes.web,      fakes.pageDriver,
                      fakes.moduleLoader, fakes.files, clock,          fakes.settings, fakes.skin, fakes.fileDialogs};
        loop.eventCost = kEventCost;
        loop.failTimers = row.failTimers;
        loop.failWaits = row.failWaits;
        int run = 0;
        std::function<void(int)> chain = [&](int left) {
            loop.Post([&, left] {
                ++run;
                if (left > 1) chain(left - 1);
            });
        };
        chain(100);  // 30 s of input

        PumpingWait(local, 2000);

        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now.time_since_epoch());
        EXPECT_GE(elapsed.count(), 2000);
        EXPECT_LE(elapsed, std::chrono::milliseconds(2000) + 3 * kEventCost);
        EXPECT_LT(run, 100);
    }
}

TEST_F(PumpingWaitTest, ReturnsAtOnceWhenTheProgramEnds) {
    const WaitCase cases[] = {
        {"waitable timer", false, false, false},
        {"no timer can be made", true, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fakes::FakeClock clock;
        CountingEventLoop loop{clock};
        Context local{fakes.form,         loop,        fakes.messages, fakes.web,      fakes.pageDriver,
                      fakes.moduleLoader, fakes.files, clock,          fakes.settings, fakes.skin, fakes.fileDialogs};
        loop.failTimers = row.failTimers;
        // The program ends from an event that arrives while the wait sleeps.
        loop.Post([&loop] { loop.Post([&loop] { loop.Quit(0); }); });

        PumpingWait(local, 2000);

        EXPECT_TRUE(loop.Ending());
        EXPECT_EQ(clock.now.time_since_epoch().count(), 0);
    }
}

TEST_F(PumpingWaitTest, AnEndedProgramDoesNotWaitAtAll) {
    events.Quit(0);
    PumpingWait(ctx, 2000);
    EXPECT_EQ(ElapsedMs(), 0);
    EXPECT_EQ(events.inputWaits, 0);
}

}  // namespace
}  // namespace plakaru::picture
