#pragma once
// The GUI thread's event loop on Qt's event dispatcher.

#include "platform/event_loop.h"

namespace plakaru::platform::qt {

class QtEventLoop : public EventLoop {
public:
    // The program ends only through Quit: closing the last window does not end it by itself.
    QtEventLoop();

    void ProcessPendingEvents() override;
    std::unique_ptr<WaitableTimer> CreateWaitableTimer() override;
    WaitResult WaitForTimerOrInput(WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    int Run() override;
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override { return ending_; }

private:
    bool ending_ = false;
    int status_ = 0;
};

using SystemClock = SteadyClock;

}  // namespace plakaru::platform::qt
