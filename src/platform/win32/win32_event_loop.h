#pragma once
// The GUI thread's message loop on Windows. Waits are message-aware (MsgWaitForMultipleObjects)
// and also wake when the program starts ending, so Quit ends every wait and every nested loop.

#include "platform/event_loop.h"
#include "platform/win32/owned_win32_handle.h"

namespace plakaru::platform::win32 {

class Win32EventLoop final : public EventLoop {
public:
    Win32EventLoop();

    void ProcessPendingEvents() override;
    // A waitable timer (CreateWaitableTimer), manual reset, armed once per Set.
    std::unique_ptr<WaitableTimer> CreateWaitableTimer() override;
    WaitResult WaitForTimerOrInput(WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    int Run() override;
    // Safe from any thread of the program.
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override;

private:
    OwnedHandle ending_;  // manual-reset event, signalled by Quit
    volatile LONG status_ = 0;
};

}  // namespace plakaru::platform::win32
