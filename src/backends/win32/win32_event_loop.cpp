#include "backends/win32/win32_event_loop.h"

#include <limits>

namespace plakaru::platform::win32 {
namespace {

class Win32WaitableTimer final : public WaitableTimer {
public:
    explicit Win32WaitableTimer(OwnedHandle handle) : handle_(std::move(handle)) {}

    bool Set(std::int64_t dueTime100ns) override {
        LARGE_INTEGER due;
        due.QuadPart = dueTime100ns;
        return SetWaitableTimer(handle_.get(), &due, 0, nullptr, nullptr, FALSE) != FALSE;
    }
    void Cancel() override { CancelWaitableTimer(handle_.get()); }
    [[nodiscard]] HANDLE handle() const { return handle_.get(); }

private:
    OwnedHandle handle_;
};

DWORD ToWaitTime(std::chrono::milliseconds limit) {
    if (limit.count() <= 0) return 0;
    constexpr auto kLongest = static_cast<std::chrono::milliseconds::rep>(INFINITE - 1);
    return static_cast<DWORD>(std::min(limit.count(), kLongest));
}

// Hands a message to the dialog navigation of its top-level window when that window asks for it
// (which then translates and dispatches it); whether it did.
bool PassedToDialogNavigation(MSG& message) {
    if (message.hwnd == nullptr) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root == nullptr || GetPropW(root, kDialogKeysMark) == nullptr) return false;
    return IsDialogMessageW(root, &message) != FALSE;
}

// Hands a key message to its top-level window's shortcuts, when it has any (a picture box's,
// then the window's own): the shortcut's WM_COMMAND goes to the window that asked for it;
// whether it was one.
bool PassedToShortcuts(MSG& message) {
    if (message.hwnd == nullptr || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN))
        return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root == nullptr) return false;
    auto* accelerators = static_cast<HACCEL>(GetPropW(root, kAcceleratorsMark));
    auto* target = static_cast<HWND>(GetPropW(root, kAcceleratorTargetMark));
    if (accelerators != nullptr && target != nullptr &&
        TranslateAcceleratorW(target, accelerators, &message) != 0)
        return true;
    auto* own = static_cast<HACCEL>(GetPropW(root, kWindowAcceleratorsMark));
    return own != nullptr && TranslateAcceleratorW(root, own, &message) != 0;
}

// Counts a pass or a wait for as long as it runs.
class Running {
public:
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& count_;
};

}  // namespace

DWORD WaitForHandlesOrInput(DWORD count, const HANDLE* handles, DWORD milliseconds) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

Win32EventLoop::Win32EventLoop()
    : ending_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), guiThread_(GetCurrentThreadId()) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from now on
}

Win32EventLoop::~Win32EventLoop() {
    MSG message;
    if (quitPosted_ != 0 && GetCurrentThreadId() == guiThread_) {
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

bool Win32EventLoop::Ending() const {
    return WaitForSingleObject(ending_.get(), 0) == WAIT_OBJECT_0;
}

void Win32EventLoop::Quit(int status) {
    InterlockedExchange(&status_, status);
    SetEvent(ending_.get());
    // A modal loop that takes the quit message ends and posts it again for the loop around it.
    if (InterlockedExchange(&quitPosted_, 1) == 0)
        PostThreadMessageW(guiThread_, WM_QUIT, static_cast<WPARAM>(status), 0);
}

void Win32EventLoop::ProcessPendingEvents() {
    static const SteadyClock clock;
    const Running running(running_);
    TimePass(clock, [this] {
        MSG message;
        while (!Ending() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                Quit(static_cast<int>(message.wParam));
                break;
            }
            if (PassedToShortcuts(message) || PassedToDialogNavigation(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
}

std::unique_ptr<WaitableTimer> Win32EventLoop::CreateWaitableTimer() {
    OwnedHandle handle(CreateWaitableTimerW(nullptr, TRUE, nullptr));
    if (!handle) return nullptr;
    return std::make_unique<Win32WaitableTimer>(std::move(handle));
}

WaitResult Win32EventLoop::WaitForTimerOrInput(WaitableTimer& timer) {
    auto* windowsTimer = dynamic_cast<Win32WaitableTimer*>(&timer);
    if (windowsTimer == nullptr || Ending()) return WaitResult::Failed;
    const HANDLE handles[2] = {windowsTimer->handle(), ending_.get()};
    const Running running(running_);
    switch (WaitForHandlesOrInput(2, handles, INFINITE)) {
        case WAIT_OBJECT_0:
            return WaitResult::TimerSignalled;
        case WAIT_OBJECT_0 + 2:
            return WaitResult::Input;
        default:  // ending, or the wait itself failed
            return WaitResult::Failed;
    }
}

void Win32EventLoop::WaitForInput(std::chrono::milliseconds limit) {
    if (Ending()) return;
    const HANDLE ending = ending_.get();
    const Running running(running_);
    WaitForHandlesOrInput(1, &ending, ToWaitTime(limit));
}

int Win32EventLoop::Run() {
    const HANDLE ending = ending_.get();
    while (!Ending()) {
        ProcessPendingEvents();
        if (Ending()) break;
        WaitForHandlesOrInput(1, &ending, INFINITE);
    }
    return static_cast<int>(status_);
}

}  // namespace plakaru::platform::win32
