#include "platform/win32/win32_message_boxes.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace plakaru::platform::win32 {

namespace {

// A box confirmed with the keyboard ends as the key goes down; the key's release, and whatever
// else the press left queued, would go to the box shown next. So the next box waits until the
// keys that confirm a box are up (for a while at most) and the keyboard messages queued until
// then are dropped.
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
    MessageBoxW(owner, shownText.c_str(), shownTitle.c_str(), MB_OK | MB_SETFOREGROUND);
}

}  // namespace plakaru::platform::win32
