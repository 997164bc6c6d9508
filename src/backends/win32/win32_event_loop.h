#pragma once
// The GUI thread's message loop on Windows. Waits are message-aware (MsgWaitForMultipleObjects)
// and also wake when the program starts ending, so Quit ends every wait and every nested loop.

#include "platform/event_loop.h"
#include "backends/win32/owned_win32_handle.h"

namespace plakaru::platform::win32 {

// A top-level window carrying this property has its keyboard messages passed through the
// system's dialog navigation by the loop: Tab and Shift+Tab move between its tab stops (into
// child windows with WS_EX_CONTROLPARENT), Enter and Esc go to it as commands.
inline constexpr wchar_t kDialogKeysMark[] = L"Plakaru.DialogKeys";
// A top-level window's keyboard shortcuts: the accelerator table (HACCEL) and the window that
// receives their WM_COMMAND, kept as properties of the top-level window.
inline constexpr wchar_t kAcceleratorsMark[] = L"Plakaru.Accelerators";
inline constexpr wchar_t kAcceleratorTargetMark[] = L"Plakaru.AcceleratorTarget";
// The top-level window's own shortcuts (its buttons' access keys that no caption shows): an
// accelerator table whose WM_COMMAND goes to the top-level window itself.
inline constexpr wchar_t kWindowAcceleratorsMark[] = L"Plakaru.WindowAccelerators";

// A message-aware wait for one of `count` handles or for input, as every wait of the GUI thread
// makes it. It also wakes for input that is already queued (MWMO_INPUTAVAILABLE), not only for
// input that arrived since the queue was last looked at: "MsgWaitForMultipleObjects does not
// return if there is unread input of the specified type in the message queue after the thread
// has called a function to check the queue", and a nested pass may have looked at a message and
// left it there. Returns MsgWaitForMultipleObjectsEx's answer (WAIT_OBJECT_0 + count for input).
DWORD WaitForHandlesOrInput(DWORD count, const HANDLE* handles, DWORD milliseconds);

class Win32EventLoop final : public EventLoop {
public:
    // Made on the GUI thread.
    Win32EventLoop();
    // Takes back a quit message of its own that no loop took, so a later loop starts afresh.
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    void ProcessPendingEvents() override;
    // A waitable timer (CreateWaitableTimer), manual reset, armed once per Set.
    std::unique_ptr<WaitableTimer> CreateWaitableTimer() override;
    WaitResult WaitForTimerOrInput(WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    int Run() override;
    // Safe from any thread of the program. Also posts the quit message to the GUI thread, so
    // that the system's modal loops (message boxes, menus) end as well.
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override;

    // True when no pass or wait of this loop runs beneath the present one: the message being
    // handled came from the main loop's own pass (or from no pass of this loop at all), not from
    // a handler's wait or a download's read. An operation that runs a loop of its own until the
    // user ends it (a drag) starts only then, so that it never holds a wait.
    [[nodiscard]] bool RunsNoWait() const { return running_ <= 1; }

private:
    OwnedHandle ending_;  // manual-reset event, signalled by Quit
    volatile LONG status_ = 0;
    volatile LONG quitPosted_ = 0;
    DWORD guiThread_ = 0;
    int running_ = 0;  // passes and waits of this loop under way, nested ones counted
};

}  // namespace plakaru::platform::win32
