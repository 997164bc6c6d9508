#include "platform/win32/win32_message_boxes.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace plakaru::platform::win32 {

void Win32MessageBoxes::Show(const Text& text, const Text& title) {
    if (events_.Ending()) return;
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
