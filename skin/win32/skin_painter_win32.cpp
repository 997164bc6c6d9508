#include "skin/win32/skin_painter_win32.h"

#include <commctrl.h>

#include <iterator>

#include "backends/win32/layout_colour_marks.h"

namespace plakaru::skin::win32 {
namespace {

using platform::win32::kLayoutBackgroundMark;
using platform::win32::kLayoutTextColourMark;
using platform::win32::kSeeThroughMark;

// Present on a push button while the mouse is over it.
constexpr wchar_t kHotProperty[] = L"Plakaru.SkinHot";
// How many windows up from a control its marks are looked for (a combo box's edit and list
// are one below the combo box).
constexpr int kMaxMarkDepth = 8;

bool ClassIs(HWND window, const wchar_t* name) {
    wchar_t found[64];
    return ::GetClassNameW(window, found, static_cast<int>(std::size(found))) > 0 &&
           ::lstrcmpiW(found, name) == 0;
}

}  // namespace

Kind KindOf(HWND window) {
    if (ClassIs(window, WC_BUTTONW)) return Kind::Button;
    if (ClassIs(window, WC_COMBOBOXW)) return Kind::ComboBox;
    if (ClassIs(window, WC_LISTVIEWW)) return Kind::ListView;
    if (ClassIs(window, WC_EDITW)) return Kind::Edit;
    if (ClassIs(window, WC_LISTBOXW)) return Kind::ListBox;
    if (ClassIs(window, WC_STATICW)) return Kind::Static;
    return Kind::Other;
}

namespace {

LONG StyleOf(HWND window) {
    return static_cast<LONG>(::GetWindowLongPtrW(window, GWL_STYLE));
}

bool IsGroupBox(HWND button) {
    return (StyleOf(button) & BS_TYPEMASK) == BS_GROUPBOX;
}

bool HasProperty(HWND window, const wchar_t* name) {
    return ::GetPropW(window, name) != nullptr;
}

// True when the control or one of its ancestors below `answering` (the window answering its
// colour message: a combo box's edit and list ask through the combo box) carries the mark.
bool MarkedBelow(HWND control, HWND answering, const wchar_t* mark) {
    HWND window = control;
    for (int depth = 0; window != nullptr && window != answering && depth < kMaxMarkDepth; ++depth) {
        if (HasProperty(window, mark)) return true;
        window = ::GetParent(window);
    }
    return false;
}

// The program's own top-level windows (their class belongs to the program) and dialogs, such
// as message boxes, get the window background. Menus, tool tips, drop-down lists and the
// controls' own windows keep theirs.
bool HasWindowBackground(HWND window) {
    if ((StyleOf(window) & WS_CHILD) != 0) return false;
    const auto classModule = reinterpret_cast<HMODULE>(::GetClassLongPtrW(window, GCLP_HMODULE));
    return classModule == ::GetModuleHandleW(nullptr) || ClassIs(window, L"#32770");
}

// --- Colours a parent gives its controls -----------------------------------------------------

struct ControlColours {
    COLORREF text;
    COLORREF background;
    HBRUSH brush;
};

ControlColours SkinColoursFor(const Palette& palette, UINT message, HWND control) {
    const Look& look = palette.look;
    const ControlColours onWindow{look.windowText, look.window, palette.window.Get()};
    const ControlColours onEdit{look.editText, look.edit, palette.edit.Get()};
    switch (message) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return onEdit;
        case WM_CTLCOLORSCROLLBAR:
            return {look.windowText, look.scrollTrack, palette.scrollTrack.Get()};
        case WM_CTLCOLORSTATIC:
            // Read-only and disabled edits ask as statics; they stay edits to look at.
            if (ClassIs(control, WC_EDITW)) return onEdit;
            if (ClassIs(control, WC_BUTTONW) && IsGroupBox(control))
                return {look.accent, look.window, onWindow.brush};
            return onWindow;
        default:  // buttons' surroundings, dialogs
            return onWindow;
    }
}

}  // namespace

LRESULT ColourControl(const Palette& palette, HWND answering, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT answer) {
    const auto dc = reinterpret_cast<HDC>(wParam);
    const auto control = reinterpret_cast<HWND>(lParam);
    if (dc == nullptr || control == nullptr) return answer;
    const ControlColours colours = SkinColoursFor(palette, message, control);
    if (!MarkedBelow(control, answering, kLayoutTextColourMark)) ::SetTextColor(dc, colours.text);
    if (colours.brush == nullptr || MarkedBelow(control, answering, kLayoutBackgroundMark) ||
        MarkedBelow(control, answering, kSeeThroughMark)) {
        return answer;
    }
    ::SetBkColor(dc, colours.background);
    return reinterpret_cast<LRESULT>(colours.brush);
}

bool IsColourMessage(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// Report lists take their colours as settings. A new one gets them as it is created, so the
// colours the form sets afterwards win; an existing one only where it carries no mark.
void ColourListView(const Palette& palette, HWND list) {
    const Look& look = palette.look;
    if (!HasProperty(list, kLayoutBackgroundMark)) {
        ::SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(look.edit));
        ::SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(look.edit));
    }
    if (!HasProperty(list, kLayoutTextColourMark))
        ::SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(look.editText));
}

// --- Push buttons and group boxes, painted by the skin ---------------------------------------

namespace {

// Push buttons without a layout colour, and group boxes (whose title colour the parent gives,
// marks included). Owner-drawn buttons, buttons with a picture, check boxes and radio buttons
// keep their own painting; the latter take their colours from the parent.
bool SkinPaints(HWND button) {
    const LONG style = StyleOf(button);
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) return true;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return false;
    if ((style & (BS_BITMAP | BS_ICON)) != 0) return false;
    return !HasProperty(button, kLayoutTextColourMark) && !HasProperty(button, kLayoutBackgroundMark);
}

// Selects objects into a DC and puts the DC back as it was.
class SavedDc {
public:
    explicit SavedDc(HDC dc) : dc_(dc), saved_(::SaveDC(dc)) {}
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;
    ~SavedDc() { ::RestoreDC(dc_, saved_); }

private:
    HDC dc_;
    int saved_;
};

void FillSolid(HDC dc, const RECT& area, COLORREF colour) {
    ::SetDCBrushColor(dc, colour);
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

int Blend(int from, int to, int step, int steps) {
    return steps <= 0 ? from : from + (to - from) * step / steps;
}

// From `top` in the first row to `bottom` in the last.
void FillGradient(HDC dc, const RECT& area, COLORREF top, COLORREF bottom) {
    const int steps = area.bottom - area.top - 1;
    for (int row = 0; row <= steps; ++row) {
        const COLORREF colour = RGB(Blend(GetRValue(top), GetRValue(bottom), row, steps),
                                    Blend(GetGValue(top), GetGValue(bottom), row, steps),
                                    Blend(GetBValue(top), GetBValue(bottom), row, steps));
        FillSolid(dc, {area.left, area.top + row, area.right, area.top + row + 1}, colour);
    }
}

// A rounded outline inside `area`, 1 pixel wide.
void DrawOutline(HDC dc, const RECT& area, COLORREF colour, int radius) {
    const OwnedGdi<HPEN> pen(::CreatePen(PS_SOLID, 1, colour));
    const int diameter = 2 * radius;
    const HGDIOBJ oldPen = ::SelectObject(dc, pen.Get());
    const HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, area.left, area.top, area.right, area.bottom, diameter, diameter);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
}

// The window's font, as its own painting would take it.
HGDIOBJ FontOf(HWND control) {
    const auto font = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
    return font != nullptr ? font : ::GetStockObject(SYSTEM_FONT);
}

UINT PrefixFormat(HWND control) {
    const auto uiState = static_cast<UINT>(::SendMessageW(control, WM_QUERYUISTATE, 0, 0));
    return (uiState & UISF_HIDEACCEL) != 0 ? DT_HIDEPREFIX : 0;
}

struct Caption {
    wchar_t text[256];
    int length;
};

Caption CaptionOf(HWND control) {
    Caption caption{};
    caption.length = ::GetWindowTextW(control, caption.text, static_cast<int>(std::size(caption.text)));
    return caption;
}

// The brush the parent paints the control's surroundings with (it sets the DC's text colour).
HBRUSH AskParent(HWND control, HDC dc, UINT message) {
    HWND parent = ::GetParent(control);
    HBRUSH brush = nullptr;
    if (parent != nullptr) {
        brush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    }
    return brush != nullptr ? brush : ::GetSysColorBrush(COLOR_BTNFACE);
}

void PaintPushButton(const Look& look, HWND button, HDC dc) {
    const SavedDc saved(dc);
    RECT area;
    ::GetClientRect(button, &area);
    const auto state = static_cast<UINT>(::SendMessageW(button, BM_GETSTATE, 0, 0));
    const bool enabled = ::IsWindowEnabled(button) != FALSE;
    const bool pushed = (state & BST_PUSHED) != 0;
    const bool hot = enabled && HasProperty(button, kHotProperty);
    const bool focused = ::GetFocus() == button;

    // Outside the rounded corners the parent's background shows.
    ::FillRect(dc, &area, AskParent(button, dc, WM_CTLCOLORBTN));
    const int diameter = 2 * look.radius;
    const OwnedGdi<HRGN> face(
        ::CreateRoundRectRgn(area.left, area.top, area.right + 1, area.bottom + 1, diameter, diameter));
    ::SelectClipRgn(dc, face.Get());
    if (pushed) {
        FillSolid(dc, area, look.buttonPressed);
    } else if (hot) {
        FillSolid(dc, area, look.buttonHover);
    } else {
        FillGradient(dc, area, look.buttonTop, look.buttonBottom);
    }
    ::SelectClipRgn(dc, nullptr);
    DrawOutline(dc, area, hot || focused ? look.accent : look.frame, look.radius);

    const Caption caption = CaptionOf(button);
    ::SelectObject(dc, FontOf(button));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, enabled ? look.buttonText : ::GetSysColor(COLOR_GRAYTEXT));
    RECT textArea = area;
    if (pushed) ::OffsetRect(&textArea, 1, 1);
    if ((::GetWindowLongPtrW(button, GWL_STYLE) & BS_MULTILINE) != 0) {
        // Its lines, broken where the caption breaks and where it is too wide, centred as a block.
        const UINT format = DT_CENTER | DT_WORDBREAK | PrefixFormat(button);
        RECT block = textArea;
        ::DrawTextW(dc, caption.text, caption.length, &block, format | DT_CALCRECT);
        const LONG room = (textArea.bottom - textArea.top) - (block.bottom - block.top);
        if (room > 0) textArea.top += room / 2;
        ::DrawTextW(dc, caption.text, caption.length, &textArea, format);
    } else {
        ::DrawTextW(dc, caption.text, caption.length, &textArea,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | PrefixFormat(button));
    }
}

// The frame a half line below the top, the title on the parent's background at the left.
void PaintGroupBox(const Look& look, HWND box, HDC dc) {
    const SavedDc saved(dc);
    RECT area;
    ::GetClientRect(box, &area);
    ::SelectObject(dc, FontOf(box));
    const HBRUSH background = AskParent(box, dc, WM_CTLCOLORSTATIC);
    const COLORREF titleColour = ::IsWindowEnabled(box) ? ::GetTextColor(dc) : ::GetSysColor(COLOR_GRAYTEXT);
    TEXTMETRICW metrics;
    ::GetTextMetricsW(dc, &metrics);

    RECT frame = area;
    frame.top += metrics.tmHeight / 2 - 1;
    // The band the frame lies in is cleared first: nothing else paints it.
    RECT band = frame;
    ::FrameRect(dc, &band, background);
    ::InflateRect(&band, -1, -1);
    ::FrameRect(dc, &band, background);
    DrawOutline(dc, frame, look.frame, look.radius);

    const Caption caption = CaptionOf(box);
    if (caption.length == 0) return;
    const UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP | PrefixFormat(box);
    RECT measured{};
    ::DrawTextW(dc, caption.text, caption.length, &measured, format | DT_CALCRECT);
    constexpr int kTitleLeft = 8;
    constexpr int kTitlePadding = 3;
    RECT title{kTitleLeft, 0, kTitleLeft + measured.right + 2 * kTitlePadding, metrics.tmHeight};
    ::FillRect(dc, &title, background);
    ::InflateRect(&title, -kTitlePadding, 0);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, titleColour);
    ::DrawTextW(dc, caption.text, caption.length, &title, format);
}

void PaintButton(const Look& look, HWND button, HDC dc) {
    if (IsGroupBox(button)) {
        PaintGroupBox(look, button, dc);
    } else {
        PaintPushButton(look, button, dc);
    }
}

void RepaintNow(const Look& look, HWND button) {
    if (!::IsWindowVisible(button)) return;
    if (HDC dc = ::GetDC(button)) {
        PaintButton(look, button, dc);
        ::ReleaseDC(button, dc);
    }
}

// Messages after which the button's own procedure has painted it at once, not through WM_PAINT.
bool PaintsAtOnce(UINT message) {
    switch (message) {
        case WM_ENABLE:
        case WM_SETTEXT:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_SETFONT:
        case WM_UPDATEUISTATE:
        case WM_CAPTURECHANGED:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case BM_SETSTATE:
        case BM_SETCHECK:
        case BM_SETSTYLE:
            return true;
        default:
            return false;
    }
}

}  // namespace

LRESULT ButtonMessage(const Palette& palette, HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    const Look& look = palette.look;
    if (!SkinPaints(button)) return ::DefSubclassProc(button, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            if (wParam != 0) {
                PaintButton(look, button, reinterpret_cast<HDC>(wParam));
            } else {
                PAINTSTRUCT paint;
                if (HDC dc = ::BeginPaint(button, &paint)) PaintButton(look, button, dc);
                ::EndPaint(button, &paint);
            }
            return 0;
        case WM_PRINTCLIENT:
            PaintButton(look, button, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the painting covers everything
        default:
            break;
    }
    const LRESULT result = ::DefSubclassProc(button, message, wParam, lParam);
    if (message == WM_MOUSEMOVE && !IsGroupBox(button) && !HasProperty(button, kHotProperty)) {
        ::SetPropW(button, kHotProperty, reinterpret_cast<HANDLE>(1));
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, button, 0};
        ::TrackMouseEvent(&track);
        RepaintNow(look, button);
    } else if (message == WM_MOUSELEAVE) {
        ::RemovePropW(button, kHotProperty);
        RepaintNow(look, button);
    } else if (PaintsAtOnce(message) && SkinPaints(button)) {
        RepaintNow(look, button);
    }
    return result;
}

void ForgetButtonState(HWND button) {
    ::RemovePropW(button, kHotProperty);
}

// --- Borders of framed controls --------------------------------------------------------------

// The system draws a framed control's border raised or sunken in its own colours. The skin draws
// the border's outermost pixel in "frame" ("accent" for an edit with focus) and the rest in the
// control's own background, so the frame is one flat line.

bool MayBeFramed(Kind kind) {
    return kind == Kind::Edit || kind == Kind::ListBox || kind == Kind::Static || kind == Kind::ListView;
}

// Messages after which the system has drawn the border anew.
bool DrawsBorder(UINT message) {
    return message == WM_NCPAINT || message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ENABLE;
}

namespace {

int BorderWidth(HWND control) {
    const LONG style = StyleOf(control);
    const auto extended = static_cast<LONG>(::GetWindowLongPtrW(control, GWL_EXSTYLE));
    return ((style & WS_BORDER) != 0 ? 1 : 0) + ((extended & WS_EX_CLIENTEDGE) != 0 ? 2 : 0) +
           ((extended & WS_EX_STATICEDGE) != 0 ? 1 : 0);
}

// The control's background: what its parent answers (marks included), a report list's setting.
COLORREF BackgroundOf(const Palette& palette, HWND control, Kind kind, HDC dc) {
    const Look& look = palette.look;
    if (kind == Kind::ListView) {
        const auto colour = static_cast<COLORREF>(::SendMessageW(control, LVM_GETBKCOLOR, 0, 0));
        return colour == CLR_NONE ? look.edit : colour;
    }
    UINT message = WM_CTLCOLORSTATIC;
    if (kind == Kind::ListBox) message = WM_CTLCOLORLISTBOX;
    if (kind == Kind::Edit && (StyleOf(control) & ES_READONLY) == 0 && ::IsWindowEnabled(control))
        message = WM_CTLCOLOREDIT;
    LOGBRUSH brush{};
    if (::GetObjectW(AskParent(control, dc, message), sizeof(brush), &brush) == sizeof(brush) &&
        brush.lbStyle == BS_SOLID) {
        return brush.lbColor;
    }
    return kind == Kind::Static ? look.window : look.edit;
}

void FillRing(HDC dc, const RECT& ring, COLORREF colour) {
    ::SetDCBrushColor(dc, colour);
    ::FrameRect(dc, &ring, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

}  // namespace

void PaintBorder(const Palette& palette, HWND control, Kind kind) {
    const int width = BorderWidth(control);
    if (width == 0 || !::IsWindowVisible(control)) return;
    HDC dc = ::GetWindowDC(control);
    if (dc == nullptr) return;
    RECT ring;
    ::GetWindowRect(control, &ring);
    ::OffsetRect(&ring, -ring.left, -ring.top);
    const bool focused = kind == Kind::Edit && ::GetFocus() == control;
    FillRing(dc, ring, focused ? palette.look.accent : palette.look.frame);
    const COLORREF inside = BackgroundOf(palette, control, kind, dc);
    // Only the border: a control whose edge is thinner on some side (a line's, at its top and
    // bottom) has its client area there, and what it shows stays.
    RECT client{};
    ::GetClientRect(control, &client);
    ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT window{};
    ::GetWindowRect(control, &window);
    ::OffsetRect(&client, -window.left, -window.top);
    ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    for (int pixel = 1; pixel < width; ++pixel) {
        ::InflateRect(&ring, -1, -1);
        FillRing(dc, ring, inside);
    }
    ::ReleaseDC(control, dc);
}

// --- Top-level windows ----------------------------------------------------------------------

bool EraseWindowBackground(const Palette& palette, HWND window, HDC dc) {
    if (!HasWindowBackground(window) || palette.window.Get() == nullptr) return false;
    RECT area;
    ::GetClientRect(window, &area);
    ::FillRect(dc, &area, palette.window.Get());
    return true;
}

void Palette::Take(const Look& taken) {
    look = taken;
    window.Reset(::CreateSolidBrush(taken.window));
    edit.Reset(::CreateSolidBrush(taken.edit));
    scrollTrack.Reset(::CreateSolidBrush(taken.scrollTrack));
}

void Palette::Release() {
    window.Reset();
    edit.Reset();
    scrollTrack.Reset();
}

}  // namespace plakaru::skin::win32
