#include "picture/pumping_wait.h"

#include <chrono>
#include <cstdint>

namespace plakaru::picture {

namespace {

using std::chrono::steady_clock;

// Sleeps on the timer, dispatching events each time input wakes the wait. False when the wait
// reported a failure before the timer was signalled.
bool WaitOnTimer(platform::EventLoop& events, platform::WaitableTimer& timer) {
    while (!events.Ending()) {
        switch (events.WaitForTimerOrInput(timer)) {
            case platform::WaitResult::TimerSignalled:
                return true;
            case platform::WaitResult::Failed:
                return false;
            case platform::WaitResult::Input:
                events.ProcessPendingEvents();
                break;
        }
    }
    return true;
}

// The way out when no timer could be used: input-aware sleeps against the clock until the
// deadline. Each slice is the whole remaining time, rounded up so that it never becomes a
// zero-length (spinning) wait.
void WaitOnClock(Context& ctx, steady_clock::time_point deadline) {
    while (!ctx.events.Ending()) {
        const auto left = deadline - ctx.clock.Now();
        if (left <= steady_clock::duration::zero()) return;
        ctx.events.WaitForInput(std::chrono::ceil<std::chrono::milliseconds>(left));
        ctx.events.ProcessPendingEvents();
    }
}

}  // namespace

void PumpingWait(Context& ctx, int milliseconds) {
    platform::EventLoop& events = ctx.events;
    events.ProcessPendingEvents();
    if (events.Ending()) return;

    // The time runs from here, as the timer's does.
    const auto deadline = ctx.clock.Now() + std::chrono::milliseconds(milliseconds);

    // A negative due time is relative, in units of 100 ns: 2000 ms gives -20 000 000.
    const std::int64_t dueTime = static_cast<std::int64_t>(milliseconds) * -10000;
    const auto timer = events.CreateWaitableTimer();
    const bool waited = timer != nullptr && timer->Set(dueTime) && WaitOnTimer(events, *timer);
    if (timer != nullptr) timer->Cancel();
    if (!waited) WaitOnClock(ctx, deadline);

    events.ProcessPendingEvents();
}

}  // namespace plakaru::picture
