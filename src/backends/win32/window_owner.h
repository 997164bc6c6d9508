#pragma once
// The object a window procedure serves: handed over as CreateWindowExW's creation parameter and
// kept in one of the window's slots (its user data, or an extra-bytes offset of its class) from
// WM_NCCREATE on. Null for the messages that come before.

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

// Registers one of our window classes for the process, once: its procedure, `extraBytes` of
// slots per window, `style` and the arrow pointer. A class already registered stays as it is.
inline void RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, int extraBytes = 0, UINT style = 0) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), name, &windowClass)) return;
    windowClass.style = style;
    windowClass.cbWndExtra = extraBytes;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = name;
    ::RegisterClassExW(&windowClass);
}

template <typename Owner>
Owner* WindowOwner(HWND window, UINT message, LPARAM lParam, int slot = GWLP_USERDATA) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, slot, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, slot));
}

}  // namespace plakaru::platform::win32
