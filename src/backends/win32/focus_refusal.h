#pragma once
// Browser windows never take the keyboard focus or the activation.
//
// A page may focus one of its fields as it loads, or later from a timer of its own. The browser
// control then sets the focus into its own windows, inside our host window, and SetFocus
// activates the top-level window around them: a hidden page's host window, never shown, would
// become the active window and the user's window would lose the keyboard; the main window's
// browser would take the keyboard from the window the user is in. WS_EX_NOACTIVATE keeps only
// a click from activating a window. So the thread's CBT hook answers both questions with a
// refusal: a non-zero answer to HCBT_SETFOCUS prevents the focus change, and a non-zero answer
// to HCBT_ACTIVATE prevents the activation.

#include <memory>

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

class FocusRefusal {
public:
    // From now until this refusal ends, `window` and every window inside it are refused the
    // focus and the activation. Made and ended on the window's thread; the thread's one hook
    // stays while any refusal of the thread lives.
    explicit FocusRefusal(HWND window);
    ~FocusRefusal();
    FocusRefusal(const FocusRefusal&) = delete;
    FocusRefusal& operator=(const FocusRefusal&) = delete;

    class ThreadHook;

private:
    HWND window_;
    std::shared_ptr<ThreadHook> hook_;
};

}  // namespace plakaru::platform::win32
