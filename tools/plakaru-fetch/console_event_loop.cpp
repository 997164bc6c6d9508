/*
 * Paces a windowless program by sleeping the calling thread: a timer made here only stores a
 * steady-clock deadline, and waiting on it sleeps until then. Quit sets a flag that later passes
 * and waits check on entry, so a sleep already under way runs to its end.
 */
#include "console_event_loop.h"

#include <thread>

namespace plakaru::console {
namespace {

using Clock = std::chrono::steady_clock;

// Only relative due times (negative, in units of 100 ns) are supported.
class SleepTimer : public platform::WaitableTimer {
public:
    bool Set(std::int64_t dueTime100ns) override {
        if (dueTime100ns > 0) return false;
        // Negating gives the delay, so -50000 becomes 5,000,000 ns, or 5 ms from now.
        due_ = Clock::now() + std::chrono::nanoseconds(-dueTime100ns * 100);
        return true;
    }
    void Cancel() override { due_ = Clock::time_point::max(); }
    [[nodiscard]] Clock::time_point due() const { return due_; }

private:
    Clock::time_point due_ = Clock::time_point::max();
};

}  // namespace

void ConsoleEventLoop::ProcessPendingEvents() {
    if (ending_ || !onPass_) return;
    static const platform::SteadyClock clock;
    TimePass(clock, onPass_);
}

std::unique_ptr<platform::WaitableTimer> ConsoleEventLoop::CreateWaitableTimer() {
    return std::make_unique<SleepTimer>();
}

platform::WaitResult ConsoleEventLoop::WaitForTimerOrInput(platform::WaitableTimer& timer) {
    const auto* sleeper = dynamic_cast<SleepTimer*>(&timer);
    // The maximum time point marks a timer that is unset or cancelled; sleeping until it would
    // practically never return.
    if (sleeper == nullptr || sleeper->due() == Clock::time_point::max() || ending_) {
        return platform::WaitResult::Failed;
    }
    std::this_thread::sleep_until(sleeper->due());
    return platform::WaitResult::TimerSignalled;
}

void ConsoleEventLoop::WaitForInput(std::chrono::milliseconds limit) {
    if (!ending_) std::this_thread::sleep_for(limit);
}

void ConsoleEventLoop::Quit(int status) {
    ending_ = true;
    status_ = status;
}

}  // namespace plakaru::console
