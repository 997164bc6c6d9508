#pragma once
// The object a window procedure serves: handed over as CreateWindowExW's creation parameter and
// kept in one of the window's slots (its user data, or an extra-bytes offset of its class) from
// WM_NCCREATE on. Null for the messages that come before.

#include "platform/win32/windows_api.h"

namespace plakaru::platform::win32 {

template <typename Owner>
Owner* WindowOwner(HWND window, UINT message, LPARAM lParam, int slot = GWLP_USERDATA) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, slot, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    return reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, slot));
}

}  // namespace plakaru::platform::win32
