#pragma once
// The event-loop primitives PumpingWait needs, on Qt, as small as the benchmark allows. The
// program's own event loop backend takes their place once it is wired in.

#include "platform/event_loop.h"

namespace plakaru::bench {

class QtWaitPrimitives : public platform::EventLoop {
public:
    void ProcessPendingEvents() override;
    std::unique_ptr<platform::WaitableTimer> CreateWaitableTimer() override;
    // Qt has no wait that leaves events undispatched: the wait dispatches what woke it.
    platform::WaitResult WaitForTimerOrInput(platform::WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    int Run() override;
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override { return ending_; }

private:
    bool ending_ = false;
};

class SteadyClock : public platform::Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace plakaru::bench
