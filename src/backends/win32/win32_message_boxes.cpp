#include "backends/win32/win32_message_boxes.h"

#include "backends/win32/wide_text.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

namespace {

// A box confirmed with the keyboard ends as the key goes down. A key held a little longer
// repeats (WM_KEYDOWN again after the keyboard's repeat delay), and a repeat that reaches the
// box shown next confirms that one too, before anyone has read it. So the next box waits until
// the keys that confirm a box are up (for a while at most), and the keyboard messages queued
// until then are dropped; a key held longer meets the repeat filter below.
void LetConfirmingKeysGo() {
    constexpr int kConfirmingKeys[] = {VK_RETURN, VK_SPACE, VK_ESCAPE};
    constexpr ULONGLONG kLongestHold = 1000;  // ms
    const auto held = [&kConfirmingKeys] {
        for (const int key : kConfirmingKeys) {
            if ((GetAsyncKeyState(key) & 0x8000) != 0) return true;
        }
        return false;
    };
    const auto dropQueuedKeys = [] {
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        }
    };
    const ULONGLONG until = GetTickCount64() + kLongestHold;
    while (held() && GetTickCount64() < until) {
        dropQueuedKeys();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_KEY);
    }
    dropQueuedKeys();
}

bool IsConfirmingKey(WPARAM key) {
    return key == VK_RETURN || key == VK_SPACE || key == VK_ESCAPE;
}

// While a box is up, a repeat of a confirming key is dropped: WM_KEYDOWN with bit 30 of its
// lParam set, "the key is down before the message is sent", which is what the keyboard's
// repeat sends for a held key. Only a fresh press confirms a box. The box's own loop offers
// every message to this hook first (MSGF_DIALOGBOX); a non-zero answer keeps it from the box.
LRESULT CALLBACK DropConfirmingKeyRepeats(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX) {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == WM_KEYDOWN && IsConfirmingKey(message->wParam) &&
            (message->lParam & (LPARAM{1} << 30)) != 0)
            return TRUE;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class KeyRepeatFilter {
public:
    KeyRepeatFilter()
        : hook_(SetWindowsHookExW(WH_MSGFILTER, &DropConfirmingKeyRepeats, nullptr, GetCurrentThreadId())) {}
    ~KeyRepeatFilter() {
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    }
    KeyRepeatFilter(const KeyRepeatFilter&) = delete;
    KeyRepeatFilter& operator=(const KeyRepeatFilter&) = delete;

private:
    HHOOK hook_;
};

}  // namespace

void Win32MessageBoxes::Show(const Text& text, const Text& title) {
    if (events_.Ending()) return;
    LetConfirmingKeysGo();
    // The active window is always one of this thread's; a hidden one owns nothing.
    HWND owner = GetActiveWindow();
    if (owner != nullptr && !IsWindowVisible(owner)) owner = nullptr;
    const std::wstring shownText = GbkToWide(text.view());
    const std::wstring shownTitle = GbkToWide(title.view());
    // No icon flag: a box without an icon. Its loop ends on the quit message the event loop
    // posts when the program starts ending, and posts it again for the loops around it.
    const KeyRepeatFilter repeats;
    MessageBoxW(owner, shownText.c_str(), shownTitle.c_str(), MB_OK | MB_SETFOREGROUND);
}

}  // namespace plakaru::platform::win32
