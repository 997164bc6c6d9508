#pragma once
// The event loop of a program without windows: there are no events to dispatch, waits simply
// sleep, and Quit makes every later read of a fetch end at once.

#include <functional>

#include "platform/event_loop.h"

namespace plakaru::console {

class ConsoleEventLoop : public platform::EventLoop {
public:
    // `onPass` is the work of one event pass, run by ProcessPendingEvents until the loop ends.
    explicit ConsoleEventLoop(std::function<void()> onPass = {}) : onPass_(std::move(onPass)) {}

    void ProcessPendingEvents() override;
    std::unique_ptr<platform::WaitableTimer> CreateWaitableTimer() override;
    platform::WaitResult WaitForTimerOrInput(platform::WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    // Nothing can arrive that would call Quit later, so this returns at once with the status.
    int Run() override { return status_; }
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override { return ending_; }

private:
    std::function<void()> onPass_;
    bool ending_ = false;
    int status_ = 0;
};

}  // namespace plakaru::console
