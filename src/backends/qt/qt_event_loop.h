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

private:
    static constexpr std::chrono::microseconds kIdleLoopTrust{1000};

    std::chrono::nanoseconds lastPassEnd_{};  // on the coarse monotonic clock
    bool lastPassDispatched_ = true;
    bool ending_ = false;
    int status_ = 0;
};

using SystemClock = SteadyClock;

}  // namespace plakaru::platform::qt
