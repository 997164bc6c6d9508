#pragma once
// The native child windows of the layout rows: labels, edit boxes, buttons, group boxes, the
// drop-down combo box and the report list. Picture boxes, browsers and timers are made by the
// form itself.

#include <string>
#include <string_view>
#include <vector>

#include "platform/layout.h"
#include "backends/win32/screen_scale.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

// A design-time string of a layout (UTF-8) as UTF-16.
[[nodiscard]] std::wstring DesignText(std::string_view utf8);

// A caption as a button or group box shows it: "&" literally, not as a mnemonic marker.
[[nodiscard]] std::wstring ButtonCaption(const std::wstring& shown);
// The caption a button shows, back as the text that was set.
[[nodiscard]] std::wstring FromButtonCaption(const std::wstring& caption);

// Whether the kind's caption goes through ButtonCaption.
[[nodiscard]] inline bool HasButtonCaption(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::GroupBox;
}

// The window styles of a row's control, as CreateWindowExW takes them.
struct ControlStyle {
    const wchar_t* windowClass = L"STATIC";
    DWORD style = 0;
    DWORD extendedStyle = 0;
};
[[nodiscard]] ControlStyle StyleOf(const ControlRow& row);

// A layout geometry on a screen of `dpi`.
[[nodiscard]] inline Rect Scaled(const Rect& geometry, UINT dpi) {
    return {Scaled(geometry.left, dpi), Scaled(geometry.top, dpi), Scaled(geometry.width, dpi),
            Scaled(geometry.height, dpi)};
}

// Makes the child window of a row of a native kind, at its geometry within `parent` scaled for
// `dpi`, with `caption` shown (already in its shown form), the font, the row's items, columns
// and colours the control keeps itself. Null for the kinds made elsewhere.
HWND BuildNativeControl(const ControlRow& row, HWND parent, int id, const std::wstring& caption, HFONT font,
                        UINT dpi);

// Puts a control of a native kind at its layout geometry scaled for `dpi`, with `font` and, for
// a report list, its columns' layout widths scaled.
void FitNativeControl(HWND control, ControlKind kind, const Rect& geometry,
                      const std::vector<int>& columnWidths, HFONT font, UINT dpi);

// Puts an edit box's caret before its first character and scrolls its view there, so a text
// longer than the box shows its start.
void ShowFromTheStart(HWND edit);

// The whole text a window shows.
[[nodiscard]] std::wstring WindowText(HWND window);

// The system's colour value of a layout colour.
[[nodiscard]] inline COLORREF ToColorRef(Rgb rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

}  // namespace plakaru::platform::win32
