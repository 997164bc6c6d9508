#include "backends/win32/control_builder.h"

#include <commctrl.h>

#include <algorithm>

#include "backends/win32/wide_text.h"

namespace plakaru::platform::win32 {

namespace {

DWORD LabelStyle(const ControlRow& row) {
    DWORD style = SS_NOPREFIX;
    if (row.align == Align::Center) {
        style |= SS_CENTER;  // centred text always wraps at the control's width
    } else {
        style |= row.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
    }
    return style;
}

DWORD BorderStyle(Border border) {
    return border == Border::Single ? WS_BORDER : 0;
}

DWORD BorderExtendedStyle(Border border, Border defaultBorder) {
    const Border shown = border == Border::Default ? defaultBorder : border;
    return shown == Border::Sunken ? WS_EX_CLIENTEDGE : 0;
}

// A combo box's window height includes its dropped-down list.
constexpr int kDroppedListHeight = 200;

void AddColumns(HWND list, const ControlRow& row, UINT dpi) {
    int index = 0;
    for (const Column& column : row.columns) {
        std::wstring title = DesignText(column.title);
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        entry.cx = Scaled(column.width, dpi);
        entry.pszText = title.data();
        entry.iSubItem = index;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&entry));
        ++index;
    }
}

void SetListColours(HWND list, const ControlRow& row) {
    if (row.textColor)
        SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ToColorRef(*row.textColor)));
    if (row.background) {
        const auto background = static_cast<LPARAM>(ToColorRef(*row.background));
        SendMessageW(list, LVM_SETBKCOLOR, 0, background);
        SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, background);
    }
}

// The closed combo box at the row's height; the list drops below it. The selection field's
// height is set and the outcome measured again: systems differ in what they add to it.
void FitComboHeight(HWND combo, int height) {
    LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    for (int attempt = 0; field != CB_ERR && attempt < 3; ++attempt) {
        RECT bounds{};
        GetWindowRect(combo, &bounds);
        const LONG missing = height - (bounds.bottom - bounds.top);
        if (missing == 0 || field + missing <= 0) return;
        field += missing;
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
}

// What a control answers the window's dialog navigation (WM_GETDLGCODE), changed: when it answers
// any of `replaced`, those give way to `instead`.
struct DialogCodeChange {
    LRESULT replaced;
    LRESULT instead;
};
// A read-only text of several lines lets Tab and Enter go on to the navigation, as there is
// nothing to type into it (an edit box of several lines would take every key).
constexpr DialogCodeChange kReadOnlyText{DLGC_WANTALLKEYS | DLGC_WANTTAB, 0};
// A push button is never the default one: Enter does not press it (Space does), as in the Linux
// build's main window, whose buttons are no dialog's.
constexpr DialogCodeChange kPushButton{DLGC_DEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON};
constexpr UINT_PTR kDialogCodeSubclassId = 1;

LRESULT CALLBACK DialogCodeProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR reference) {
    switch (message) {
        case WM_GETDLGCODE: {
            const auto* change = reinterpret_cast<const DialogCodeChange*>(reference);
            const LRESULT code = DefSubclassProc(control, message, wParam, lParam);
            return (code & change->replaced) != 0 ? (code & ~change->replaced) | change->instead : code;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(control, &DialogCodeProcedure, kDialogCodeSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

// A single-line edit box's sunken edge is two pixels wide at its sides and one at its top and
// bottom: the layouts' 16 px boxes then hold a whole line of their font, whose character cell
// (ascent and descent) may be 13 px at 12 px where the face is not 宋体 itself. The window
// procedure answers WM_NCCALCSIZE with the client area the edge leaves; it is given back a row
// at the top and at the bottom.
constexpr UINT_PTR kThinEdgeSubclassId = 4;

LRESULT CALLBACK ThinEdgeProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
    switch (message) {
        case WM_NCCALCSIZE: {
            // In: the window's rectangle; out: its client area (the first rectangle of the
            // parameters when wParam is TRUE, else the rectangle itself).
            RECT& area = wParam != FALSE ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                         : *reinterpret_cast<RECT*>(lParam);
            const RECT window = area;
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            if (area.top > window.top) area.top -= 1;
            if (area.bottom < window.bottom) area.bottom += 1;
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, &ThinEdgeProcedure, kThinEdgeSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

void ThinTheEdge(HWND edit) {
    SetWindowSubclass(edit, &ThinEdgeProcedure, kThinEdgeSubclassId, 0);
    // The client area is worked out again (WM_NCCALCSIZE) with the frame.
    SetWindowPos(edit, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void ChangeDialogCode(HWND control, const DialogCodeChange& change) {
    SetWindowSubclass(control, &DialogCodeProcedure, kDialogCodeSubclassId,
                      reinterpret_cast<DWORD_PTR>(&change));
}

}  // namespace

std::wstring DesignText(std::string_view utf8) {
    return Utf8ToWide(utf8);
}

std::wstring ButtonCaption(const std::wstring& shown) {
    std::wstring caption;
    caption.reserve(shown.size());
    for (wchar_t c : shown) {
        caption += c;
        if (c == L'&') caption += L'&';
    }
    return caption;
}

std::wstring FromButtonCaption(const std::wstring& caption) {
    std::wstring shown;
    shown.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        shown += caption[i];
        if (caption[i] == L'&' && i + 1 < caption.size() && caption[i + 1] == L'&') ++i;
    }
    return shown;
}

ControlStyle StyleOf(const ControlRow& row) {
    ControlStyle style;
    style.style =
        WS_CHILD | WS_CLIPSIBLINGS | (row.visible ? WS_VISIBLE : 0) | (row.tabStop ? WS_TABSTOP : 0);
    switch (row.kind) {
        case ControlKind::Label:
            style.windowClass = L"STATIC";
            style.style |= LabelStyle(row) | BorderStyle(row.border);
            style.extendedStyle = BorderExtendedStyle(row.border, Border::None);
            // Without a background of its own a label is see-through: the controls below it
            // are not clipped where it lies and paint before it.
            if (!row.background) style.extendedStyle |= WS_EX_TRANSPARENT;
            break;
        case ControlKind::EditBox:
            style.windowClass = L"EDIT";
            style.style |= BorderStyle(row.border) | (row.align == Align::Center ? ES_CENTER : ES_LEFT) |
                           (row.readOnly ? ES_READONLY : 0);
            if (row.multiLine) {
                style.style |=
                    ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | (row.verticalScrollBar ? WS_VSCROLL : 0);
            } else {
                style.style |= ES_AUTOHSCROLL;
            }
            style.extendedStyle = BorderExtendedStyle(row.border, Border::Sunken);
            break;
        case ControlKind::Button:
            style.windowClass = L"BUTTON";
            style.style |= BS_PUSHBUTTON;
            if (row.multiLine || row.wordWrap || row.text.find('\n') != std::string_view::npos)
                style.style |= BS_MULTILINE;
            break;
        case ControlKind::GroupBox:
            style.windowClass = L"BUTTON";
            style.style |= BS_GROUPBOX;
            break;
        case ControlKind::ComboBox:
            style.windowClass = L"COMBOBOX";
            style.style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            break;
        case ControlKind::ReportList:
            style.windowClass = WC_LISTVIEWW;
            style.style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | BorderStyle(row.border);
            style.extendedStyle = BorderExtendedStyle(row.border, Border::Sunken);
            break;
        case ControlKind::PictureBox:
        case ControlKind::Browser:
        case ControlKind::Timer:
        case ControlKind::ThumbnailGrid:
            break;
    }
    return style;
}

HWND BuildNativeControl(const ControlRow& row, HWND parent, int id, const std::wstring& caption, HFONT font,
                        UINT dpi) {
    switch (row.kind) {
        case ControlKind::PictureBox:
        case ControlKind::Browser:
        case ControlKind::Timer:
        case ControlKind::ThumbnailGrid:  // made by the form's maker
            return nullptr;
        default:
            break;
    }
    const ControlStyle style = StyleOf(row);
    const Rect at = Scaled(row.geometry, dpi);
    const int height = at.height + (row.kind == ControlKind::ComboBox ? Scaled(kDroppedListHeight, dpi) : 0);
    HWND control =
        CreateWindowExW(style.extendedStyle, style.windowClass, caption.c_str(), style.style, at.left, at.top,
                        at.width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) return nullptr;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (row.kind) {
        case ControlKind::EditBox:
            SendMessageW(control, EM_SETLIMITTEXT, 0, 0);  // no length limit
            // The text starts at the frame, as the layouts' narrow boxes were drawn for.
            SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            ShowFromTheStart(control);
            if (row.multiLine && row.readOnly) ChangeDialogCode(control, kReadOnlyText);
            if (!row.multiLine && (style.extendedStyle & WS_EX_CLIENTEDGE) != 0) ThinTheEdge(control);
            break;
        case ControlKind::ComboBox:
            for (auto item : row.items) {
                const std::wstring text = DesignText(item);
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            if (!row.items.empty()) SendMessageW(control, CB_SETCURSEL, 0, 0);
            FitComboHeight(control, at.height);
            break;
        case ControlKind::Button:
            ChangeDialogCode(control, kPushButton);
            break;
        case ControlKind::ReportList:
            SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
            AddColumns(control, row, dpi);
            SetListColours(control, row);
            break;
        default:
            break;
    }
    return control;
}

void FitNativeControl(HWND control, ControlKind kind, const Rect& geometry,
                      const std::vector<int>& columnWidths, HFONT font, UINT dpi) {
    const Rect at = Scaled(geometry, dpi);
    const int height = at.height + (kind == ControlKind::ComboBox ? Scaled(kDroppedListHeight, dpi) : 0);
    SetWindowPos(control, nullptr, at.left, at.top, at.width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (kind == ControlKind::ComboBox) FitComboHeight(control, at.height);
    for (std::size_t column = 0; kind == ControlKind::ReportList && column < columnWidths.size(); ++column) {
        SendMessageW(control, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(Scaled(columnWidths[column], dpi), 0));
    }
}

void ShowFromTheStart(HWND edit) {
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

}  // namespace plakaru::platform::win32
