// The hook and subclass plumbing of the skin on Windows: a window-creation hook on the attaching
// thread gives every new window our subclass, which hands each message to the painting
// (skin_painter_win32.cpp) by the kind of window it serves.

#include "skin/win32/window_skinner_win32.h"

#include <commctrl.h>

#include "skin/win32/skin_painter_win32.h"

namespace plakaru::skin::win32 {
namespace {

// Our one subclass on a window; SetWindowSubclass with the same procedure and number replaces
// it, so skinning a window twice leaves one subclass.
constexpr UINT_PTR kSubclassId = 1;

// The skin of the attaching thread, which the hook and the subclasses reach from wherever the
// thread's windows are being handled.
struct Skinning {
    HHOOK hook = nullptr;
    DWORD thread = 0;
    Palette palette;
};
Skinning skinning;

void Unskin(HWND window);

LRESULT CALLBACK SkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                          DWORD_PTR data) {
    const auto kind = static_cast<Kind>(data);
    if (message == WM_NCDESTROY) {
        Unskin(window);
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    // A combo box passes its edit's and list's colour messages on to its parent.
    if (IsColourMessage(message) && kind != Kind::ComboBox) {
        return ColourControl(skinning.palette, window, message, wParam, lParam,
                             ::DefSubclassProc(window, message, wParam, lParam));
    }
    if (MayBeFramed(kind) && DrawsBorder(message)) {
        const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
        PaintBorder(skinning.palette, window, kind);
        return result;
    }
    switch (kind) {
        case Kind::Button:
            return ButtonMessage(skinning.palette, window, message, wParam, lParam);
        case Kind::ListView:
            if (message == WM_CREATE) {
                const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
                if (result == 0) ColourListView(skinning.palette, window);
                return result;
            }
            break;
        default:
            if (message == WM_ERASEBKGND &&
                EraseWindowBackground(skinning.palette, window, reinterpret_cast<HDC>(wParam))) {
                return 1;
            }
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

void Skin(HWND window) {
    ::SetWindowSubclass(window, SkinProc, kSubclassId, static_cast<DWORD_PTR>(KindOf(window)));
}

void Unskin(HWND window) {
    ::RemoveWindowSubclass(window, SkinProc, kSubclassId);
    ForgetButtonState(window);
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* creation = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if (creation->lpcs->hwndParent != HWND_MESSAGE) Skin(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// A window that existed before the skin: a report list also takes the look's colours now.
void SkinExisting(HWND window) {
    Skin(window);
    if (KindOf(window) == Kind::ListView) ColourListView(skinning.palette, window);
}

using WindowAction = void (*)(HWND);

BOOL CALLBACK ApplyToChild(HWND window, LPARAM action) {
    reinterpret_cast<WindowAction>(action)(window);
    return TRUE;
}

// Applies the action to a top-level window and all its descendants, then repaints them all.
BOOL CALLBACK ApplyToTopLevel(HWND window, LPARAM action) {
    ApplyToChild(window, action);
    ::EnumChildWindows(window, ApplyToChild, action);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

}  // namespace

bool StartSkinning(const Look& look) {
    const DWORD thread = ::GetCurrentThreadId();
    if (skinning.hook == nullptr) {
        skinning.hook = ::SetWindowsHookExW(WH_CBT, CreationHook, nullptr, thread);
        if (skinning.hook == nullptr) return false;
        skinning.thread = thread;
    }
    skinning.palette.Take(look);
    // Subclasses can only be set on the thread's own windows.
    if (thread == skinning.thread)
        ::EnumThreadWindows(thread, ApplyToTopLevel, reinterpret_cast<LPARAM>(&SkinExisting));
    return true;
}

void StopSkinning() {
    if (skinning.hook == nullptr) return;
    ::UnhookWindowsHookEx(skinning.hook);
    skinning.hook = nullptr;
    ::EnumThreadWindows(skinning.thread, ApplyToTopLevel, reinterpret_cast<LPARAM>(&Unskin));
    skinning.thread = 0;
    skinning.palette.Release();
}

}  // namespace plakaru::skin::win32
