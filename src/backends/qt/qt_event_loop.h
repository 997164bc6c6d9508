#pragma once
// The GUI thread's event loop on Qt's event dispatcher.

#include "platform/event_loop.h"

namespace plakaru::platform::qt {

class QtEventLoop : public EventLoop {
public:
    // The program ends only through Quit: closing the last window does not end it by itself.
    QtEventLoop();

    // A full pass costs microseconds even when nothing waits, and a download runs a pass before
    // every 512 bytes. So a pass that comes less than kIdleLoopTrust after a pass that found
    // nothing to dispatch returns at once, after one read of the coarse clock: an event that
    // arrives meanwhile waits one tick of that clock longer at most (1 to 4 ms), which nobody
    // sees.
    void ProcessPendingEvents() override;
    std::unique_ptr<WaitableTimer> CreateWaitableTimer() override;
    WaitResult WaitForTimerOrInput(WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    int Run() override;
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override { return ending_; }

    // True when events are dispatched by the main loop alone: no pass or wait of the
    // program's (a handler's wait, a download's read) and no nested loop of Qt's (a message
    // box, a drag) is running. An operation that runs a loop of its own until the user ends it
    // (a drag) starts only then, so that it never holds a wait.
    [[nodiscard]] bool RunsNoWait() const;

private:
    static constexpr std::chrono::microseconds kIdleLoopTrust{1000};

    std::chrono::nanoseconds lastPassEnd_{};  // on the coarse monotonic clock
    bool lastPassDispatched_ = true;
    bool ending_ = false;
    int status_ = 0;
    int running_ = 0;  // passes and waits of this loop under way, nested ones counted
};

using SystemClock = SteadyClock;

}  // namespace plakaru::platform::qt
