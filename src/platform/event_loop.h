#pragma once
// The GUI thread's event loop, and the primitives of the message-aware wait.

#include <chrono>
#include <cstdint>
#include <memory>

namespace plakaru::platform {

// A one-shot timer that a message-aware wait can sleep on.
class WaitableTimer {
public:
    virtual ~WaitableTimer() = default;
    // Arms the timer once. A negative due time is relative, in units of 100 ns.
    virtual bool Set(std::int64_t dueTime100ns) = 0;
    virtual void Cancel() = 0;
};

enum class WaitResult { TimerSignalled, Input, Failed };

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Dispatches every event waiting for the GUI thread, then returns. Does nothing once the
    // program is ending.
    virtual void ProcessPendingEvents() = 0;

    // Null when no timer can be made.
    virtual std::unique_ptr<WaitableTimer> CreateWaitableTimer() = 0;
    // Sleeps until the timer is signalled or new input arrives for the GUI thread.
    virtual WaitResult WaitForTimerOrInput(WaitableTimer& timer) = 0;
    // Sleeps until new input arrives or the limit passes (used when no timer can be made).
    virtual void WaitForInput(std::chrono::milliseconds limit) = 0;

    // Runs the loop until Quit. Returns the exit status.
    virtual int Run() = 0;
    // Ends the program: every wait returns at once and every nested loop unwinds.
    virtual void Quit(int status) = 0;
    [[nodiscard]] virtual bool Ending() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::chrono::steady_clock::time_point Now() const = 0;
};

}  // namespace plakaru::platform
