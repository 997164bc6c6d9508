#pragma once
// Hidden browsers for the maker on Windows: the browser control, sealed as the main window's,
// in a host window that is never shown; driven by the shared driver script. The control answers
// at once, inside the call; each answer is queued to the page's window and handed over from the
// message loop, as the maker expects. And one-shot timers on the message loop.
//
// The control runs in this process: it has no renderer of its own that could end, so a page
// never reports its renderer gone. A page whose load fails (an error status, a server that
// cannot be reached) reports PageLoaded(false) at once; one that never ends loading is ended by
// the maker's time bound.

#include <map>
#include <optional>

#include "platform/hidden_browsers.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

class Win32HiddenBrowsers final : public HiddenBrowsers {
public:
    Win32HiddenBrowsers() = default;
    // Pages are made whether or not the system has an HTML engine: for tests of the host
    // windows on a control that shows no page.
    explicit Win32HiddenBrowsers(bool hasHtmlEngine) : hasHtmlEngine_(hasHtmlEngine) {}

    // Null pages when the system has no browser control to host, or no HTML engine to show a
    // page with (Wine without one): the maker then names the reason at once.
    std::unique_ptr<HiddenPage> MakePage(HiddenPageObserver& observer) override;

private:
    std::optional<bool> hasHtmlEngine_;  // asked once
};

class Win32Timers final : public Timers {
public:
    Win32Timers();
    ~Win32Timers() override;
    Win32Timers(const Win32Timers&) = delete;
    Win32Timers& operator=(const Win32Timers&) = delete;

    std::unique_ptr<Timer> Start(std::chrono::milliseconds after, std::function<void()> due) override;

private:
    class OneShot;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Fire(UINT_PTR id);
    void Cancel(UINT_PTR id);

    HWND window_ = nullptr;  // message-only: it receives the timers' WM_TIMER
    UINT_PTR nextId_ = 1;
    std::map<UINT_PTR, std::function<void()>> pending_;
};

}  // namespace plakaru::platform::win32
