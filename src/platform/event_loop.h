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

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::chrono::steady_clock::time_point Now() const = 0;
};

class SteadyClock final : public Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::now();
    }
};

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

    // Time spent in event passes (ProcessPendingEvents) since the loop was made. A pass run
    // inside another pass counts once, as part of the outer one. A request subtracts what it
    // grew by from its own time, so a handler's work or a message box left open during a
    // download does not use up the request's time.
    [[nodiscard]] std::chrono::steady_clock::duration TimeInPasses() const { return timeInPasses_; }

protected:
    // Runs one pass and adds its time, as the clock measures it, to TimeInPasses. The passes
    // run inside it are already part of that time: their own additions are replaced.
    template <typename Pass>
    void TimePass(const Clock& clock, Pass&& pass) {
        const std::chrono::steady_clock::duration before = timeInPasses_;
        const std::chrono::steady_clock::time_point start = clock.Now();
        pass();
        timeInPasses_ = before + (clock.Now() - start);
    }

private:
    std::chrono::steady_clock::duration timeInPasses_{};
};

}  // namespace plakaru::platform
