#pragma once
// The screen's scale. The layouts and artwork are drawn for 96 dots per inch; on a screen of
// `dpi` every geometry, font height and picture is drawn dpi / 96 times as large.

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

inline constexpr UINT kLayoutDpi = 96;

[[nodiscard]] inline int Scaled(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

// The dots per inch of the screen a window is on (the system's screen's where the system cannot
// tell per window: before Windows 10 1607, and for programs not aware of each screen's scale).
[[nodiscard]] inline UINT DpiOf(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow != nullptr) {
        const UINT dpi = dpiForWindow(window);
        if (dpi != 0) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

}  // namespace plakaru::platform::win32
