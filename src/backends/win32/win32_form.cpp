#include "backends/win32/win32_form.h"

#include <commctrl.h>

#include <optional>
#include <tuple>
#include <utility>

#include "platform/access_keys.h"
#include "platform/accessible_names.h"
#include "platform/gbk_codec.h"
#include "backends/win32/accessible_annotation.h"
#include "backends/win32/artwork.h"
#include "backends/win32/control_builder.h"
#include "backends/win32/kept_text.h"
#include "backends/win32/layout_colour_marks.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/window_owner.h"

namespace plakaru::platform::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"Plakaru.Window";
constexpr int kFirstControlId = 100;
constexpr UINT_PTR kGroupSubclassId = 1;
// Posted to a window when its status line has something to say: it is spoken once the messages
// already queued, the rest of the present pass, have been handled.
constexpr UINT kSpeakStatusLine = WM_APP + 1;
constexpr wchar_t kDefaultFace[] = L"\u5B8B\u4F53";  // 宋体, the system's face for Chinese text
// Sent to the top-level window by an edit box in which Enter was pressed (lParam: the box).
constexpr UINT kEnterPressed = WM_APP + 0x60;
constexpr UINT_PTR kEnterSubclassId = 2;
constexpr UINT_PTR kInputSubclassId = 3;
// WM_COMMAND's notification code for a command from an accelerator.
constexpr WORD kFromAccelerator = 1;

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const {
        if (object != nullptr) DeleteObject(object);
    }
};
using OwnedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

struct IconDestroyer {
    void operator()(HICON icon) const {
        if (icon != nullptr) DestroyIcon(icon);
    }
};
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

void RegisterClass(WNDPROC window) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = window;
    windowClass.hInstance = Instance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a form made it before
}

// A fixed-size window has no maximise button. Windows draws none only where the window has
// neither that box nor the minimise box (with a minimise box alone it draws a greyed one), so
// its caption bar holds the close button only.
DWORD FrameStyle(Frame frame) {
    if (frame == Frame::None) return WS_POPUP | WS_CLIPSIBLINGS;
    return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
}

struct AcceleratorsDestroyer {
    void operator()(HACCEL table) const {
        if (table != nullptr) DestroyAcceleratorTable(table);
    }
};
using OwnedAccelerators = std::unique_ptr<std::remove_pointer_t<HACCEL>, AcceleratorsDestroyer>;

// An edit box in which Enter presses a button, as a dialog's edit boxes press its default
// button: the box asks the dialog navigation for the Enter key's messages (WM_GETDLGCODE with
// DLGC_WANTMESSAGE for the MSG that lParam points to), tells its top-level window of the press
// and swallows the key's character, which a single-line box would answer with a beep.
LRESULT CALLBACK EnterProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            const LRESULT code = DefSubclassProc(edit, message, wParam, lParam);
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            const bool enter = asked != nullptr &&
                               (asked->message == WM_KEYDOWN || asked->message == WM_CHAR) &&
                               asked->wParam == VK_RETURN;
            return enter ? code | DLGC_WANTMESSAGE : code;
        }
        case WM_KEYDOWN:
            if (wParam != VK_RETURN) break;
            SendMessageW(GetAncestor(edit, GA_ROOT), kEnterPressed, 0, reinterpret_cast<LPARAM>(edit));
            return 0;
        case WM_CHAR:
            if (wParam == VK_RETURN) return 0;
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, &EnterProcedure, kEnterSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

// Notes whether the last input a combo box or its open list received came from the keyboard
// (the keys go to the box, which has the focus while its list is open) or from the mouse
// (clicks go to the list, wheel turns to the box): the selection's notification is the same
// for both. Reference data: the flag to keep it in.
LRESULT CALLBACK InputProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR keyboard) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            *reinterpret_cast<bool*>(keyboard) = true;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEWHEEL:
            *reinterpret_cast<bool*>(keyboard) = false;
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &InputProcedure, kInputSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// A group box hands its children's notifications and colour questions on to the top-level
// window, which answers them for every control of the window.
LRESULT CALLBACK GroupProcedure(HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            return SendMessageW(GetAncestor(group, GA_ROOT), message, wParam, lParam);
        case WM_NCDESTROY:
            RemoveWindowSubclass(group, &GroupProcedure, kGroupSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(group, message, wParam, lParam);
}

LPCWSTR CursorOf(Cursor cursor) {
    switch (cursor) {
        case Cursor::SizeVertical:
            return IDC_SIZENS;
        case Cursor::PointingHand:
            return IDC_HAND;
        case Cursor::Default:
            break;
    }
    return nullptr;
}

RECT Bounds(const Rect& geometry, UINT dpi) {
    const Rect at = Scaled(geometry, dpi);
    return {at.left, at.top, at.left + at.width, at.top + at.height};
}

// The outer size of a window whose client area is `client` on a screen of `dpi`.
SIZE OuterSize(SIZE client, DWORD style, UINT dpi) {
    RECT outer{0, 0, client.cx, client.cy};
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjustForDpi == nullptr || !adjustForDpi(&outer, style, FALSE, 0, dpi))
        AdjustWindowRectEx(&outer, style, FALSE, 0);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// A layout font: the face (the default face when the row names none), pixel height and weight.
struct FontSpec {
    std::wstring face;
    int pixelHeight = 0;
    int weight = 0;
};

FontSpec SpecOf(const std::optional<Font>& font) {
    const Font f = font.value_or(Font{});
    return {f.face.empty() ? std::wstring(kDefaultFace) : DesignText(f.face), f.pixelHeight, f.weight};
}

void RemoveMarks(HWND control) {
    RemovePropW(control, kLayoutTextColourMark);
    RemovePropW(control, kLayoutBackgroundMark);
    RemovePropW(control, kSeeThroughMark);
}

// Whether `inner` is `outer` or one of its descendants.
bool Within(HWND inner, HWND outer) {
    return inner != nullptr && outer != nullptr && (inner == outer || IsChild(outer, inner) != FALSE);
}

// A row, as built, that takes part in Tab's walk: its tab stops, and group boxes, whose
// controls Tab visits in their turn.
bool InTabOrder(const ControlRow& row) {
    return row.kind == ControlKind::GroupBox || row.tabStop;
}

// What lies under a see-through control is painted again (the top-level window's background,
// then the controls over it), so none of its old text stays behind.
void RepaintUnder(HWND control) {
    HWND root = GetAncestor(control, GA_ROOT);
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(root, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

struct Win32Form::Control {
    std::string name;
    ControlKind kind = ControlKind::Label;
    HWND handle = nullptr;  // null for timers
    UINT_PTR timerId = 0;
    int timerPeriod = 0;
    bool visible = true;  // timers have no window to keep it
    Cursor cursor = Cursor::Default;
    Rect geometry{};  // as laid out, for the screen's scale
    FontSpec font;
    std::vector<int> columnWidths;  // report list, as laid out
    Size thumbnail{};               // thumbnail grid, as laid out
    std::optional<COLORREF> textColour;
    std::optional<COLORREF> background;
    OwnedBrush backgroundBrush;
    bool seeThrough = false;  // a label without a background: only its text is drawn
    bool marked = false;      // carries the layout colour marks
    KeptText caption;
    std::vector<KeptText> items;               // combo box
    std::vector<std::vector<KeptText>> cells;  // report list, by row and column
    int columns = 0;
    std::unique_ptr<PictureBox> pictureBox;
    Bytes keptPicture;  // a picture box made without its maker
    std::unique_ptr<BrowserHost> browser;
    std::unique_ptr<ThumbnailGrid> thumbnailGrid;
    bool announced = false;  // spoken whatever has the focus (layout.h)
    int id = 0;
    char accessKey = 0;              // buttons
    bool accessKeyShown = true;      // in the caption, as "(&X)"
    std::string enterPresses;        // edit boxes: the button Enter presses
    bool lastInputKeyboard = false;  // combo boxes: the last input came from the keyboard

    // A button's caption as the window shows it, with its access key where it shows one.
    [[nodiscard]] std::wstring ShownCaption(const std::wstring& caption) const {
        return AccessKeyCaption(std::wstring_view(ButtonCaption(caption)), accessKeyShown ? accessKey : 0);
    }
    [[nodiscard]] std::wstring CaptionShown(const std::wstring& shown) const {
        return FromButtonCaption(WithoutAccessKey(std::wstring_view(shown), accessKeyShown ? accessKey : 0));
    }
};

struct Win32Form::Window {
    std::string name;
    HWND handle = nullptr;
    EventTable events;
    KeptText caption;
    OwnedIcon icon;
    std::map<std::tuple<std::wstring, int, int>, OwnedFont> fonts;
    std::map<std::string, std::unique_ptr<Control>, std::less<>> controls;
    std::unordered_map<HWND, Control*> byHandle;  // the controls' windows, a combo's list too
    std::unordered_map<UINT_PTR, Control*> byTimer;
    HWND focusBeforeBrowser = nullptr;  // the control that had the focus when a browser took it
    UINT dpi = kLayoutDpi;              // of the screen the window is on
    Rect outer{};                       // as laid out
    Rect client{};
    DWORD style = 0;
    bool closeOnEscape = false;
    OwnedAccelerators shortcuts;  // the access keys no caption shows
    HWND statusLine = nullptr;  // the window's status line, which speaks what the others announce
    PendingAnnouncement announcement;
    bool announcing = false;  // the status line's message to speak it is posted

    [[nodiscard]] Control* At(HWND control) const {
        auto it = byHandle.find(control);
        return it == byHandle.end() ? nullptr : it->second;
    }

    // One font per face, height and weight, shared by the window's controls, its height scaled
    // for the window's screen.
    HFONT FontOf(const FontSpec& font) {
        const int height = Scaled(font.pixelHeight, dpi);
        OwnedFont& made = fonts[std::make_tuple(font.face, height, font.weight)];
        if (!made) {
            made.reset(CreateFontW(-height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, font.face.c_str()));
        }
        return made.get();
    }

    // Puts the window, its controls and their fonts at the layout's geometry scaled for `dpi`;
    // the window itself at `placed` when given (the place and size the system suggests), else
    // at the layout's place and size, scaled.
    void Fit(std::optional<RECT> placed) {
        if (placed) {
            SetWindowPos(handle, nullptr, placed->left, placed->top, placed->right - placed->left,
                         placed->bottom - placed->top, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            const SIZE outerSize =
                OuterSize({Scaled(client.width, dpi), Scaled(client.height, dpi)}, style, dpi);
            SetWindowPos(handle, nullptr, Scaled(outer.left, dpi), Scaled(outer.top, dpi), outerSize.cx,
                         outerSize.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        for (const auto& [name, control] : controls) {
            if (control->handle == nullptr) continue;
            switch (control->kind) {
                case ControlKind::Timer:
                    break;
                case ControlKind::PictureBox:
                case ControlKind::Browser: {
                    const Rect place = Scaled(control->geometry, dpi);
                    SetWindowPos(control->handle, nullptr, place.left, place.top, place.width, place.height,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
                    break;
                }
                default:
                    FitNativeControl(control->handle, control->kind, control->geometry, control->columnWidths,
                                     FontOf(control->font), dpi);
                    if (control->thumbnailGrid) {
                        control->thumbnailGrid->SetThumbnailSize(
                            {Scaled(control->thumbnail.width, dpi), Scaled(control->thumbnail.height, dpi)});
                    }
                    break;
            }
        }
    }
};

Win32Form::Win32Form(Text generatorHome, ControlMakers makers)
    : generatorHome_(std::move(generatorHome)), makers_(std::move(makers)) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterClass(&Win32Form::WindowProcedure);
    focusWatch_ = SetWindowsHookExW(WH_CBT, &Win32Form::FocusWatch, nullptr, GetCurrentThreadId());
}

Win32Form::~Win32Form() {
    if (focusWatch_ != nullptr) UnhookWindowsHookEx(focusWatch_);
    auto windows = std::move(windows_);
    windows_.clear();  // no handler runs from here on
    for (auto& [name, window] : windows) {
        for (auto& [controlName, control] : window->controls) {
            if (control->marked) RemoveMarks(control->handle);
        }
        RemovePropW(window->handle, kDialogKeysMark);
        RemovePropW(window->handle, kWindowAcceleratorsMark);
        ::DestroyWindow(window->handle);
    }
    windows.clear();
    retired_.clear();
}

LRESULT CALLBACK Win32Form::WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = WindowOwner<Win32Form>(handle, message, lParam);
    Window* window = form != nullptr ? form->FindWindow(handle) : nullptr;
    if (window == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
    return form->Handle(*window, handle, message, wParam, lParam);
}

// The hidden browser may take the focus when it loads a page; the control that had it is noted
// so that it gets it back (ReturnFocusFromBrowser).
LRESULT CALLBACK Win32Form::FocusWatch(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SETFOCUS) {
        const auto gaining = reinterpret_cast<HWND>(wParam);
        const auto losing = reinterpret_cast<HWND>(lParam);
        HWND root = gaining != nullptr ? GetAncestor(gaining, GA_ROOT) : nullptr;
        wchar_t className[32] = {};
        if (root != nullptr && GetClassNameW(root, className, 32) > 0 &&
            std::wstring_view(className) == kWindowClass) {
            auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(root, GWLP_USERDATA));
            if (Window* window = form != nullptr ? form->FindWindow(root) : nullptr) {
                const auto inBrowser = [window](HWND focus) {
                    for (const auto& [name, control] : window->controls) {
                        if (control->kind == ControlKind::Browser && Within(focus, control->handle))
                            return true;
                    }
                    return false;
                };
                if (inBrowser(gaining) && losing != nullptr && !inBrowser(losing) && IsChild(root, losing))
                    window->focusBeforeBrowser = losing;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Win32Form::ReturnFocusFromBrowser(std::string_view windowName, std::string_view browserName) {
    Window* window = FindWindow(windowName);
    const Control* browser = FindControl({windowName, browserName}, ControlKind::Browser);
    if (window == nullptr || browser == nullptr || !Within(GetFocus(), browser->handle)) return;
    if (window->focusBeforeBrowser != nullptr && IsChild(window->handle, window->focusBeforeBrowser))
        ::SetFocus(window->focusBeforeBrowser);
}

LRESULT Win32Form::Handle(Window& window, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // Esc, from the dialog navigation of the message loop, in a window it closes.
            if (LOWORD(wParam) == IDCANCEL && lParam == 0 && window.closeOnEscape) {
                DestroyWindow(std::string(window.name));
                return 0;
            }
            // A button's access key that its caption does not show: the window's shortcut.
            if (HIWORD(wParam) == kFromAccelerator && lParam == 0) {
                for (const auto& [name, button] : window.controls) {
                    if (button->kind != ControlKind::Button || button->id != LOWORD(wParam)) continue;
                    if (IsWindowVisible(button->handle) && IsWindowEnabled(button->handle)) {
                        const std::string windowName = window.name;
                        const std::string controlName = name;
                        Fire(windowName, controlName, EventKind::Clicked);
                    }
                    return 0;
                }
                break;
            }
            const Control* control = window.At(reinterpret_cast<HWND>(lParam));
            if (control == nullptr) break;
            const UINT code = HIWORD(wParam);
            std::optional<EventKind> event;
            if (control->kind == ControlKind::Button && code == BN_CLICKED) event = EventKind::Clicked;
            // Sent for the user's choices only; a selection made in code sends nothing.
            if (control->kind == ControlKind::ComboBox && code == CBN_SELCHANGE) {
                event = EventKind::SelectionChanged;
                if (control->lastInputKeyboard &&
                    BoundHandler(window.events, control->name, EventKind::SelectionChangedByKeyboard)) {
                    event = EventKind::SelectionChangedByKeyboard;
                }
                if (control->lastInputKeyboard) {
                    // The box keeps the focus: its new item, the box's value, is read out.
                    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, control->handle, OBJID_CLIENT, CHILDID_SELF);
                }
            }
            if (event) {
                const std::string windowName = window.name;
                const std::string controlName = control->name;
                Fire(windowName, controlName, *event);
            }
            return 0;
        }
        case kEnterPressed: {
            const Control* edit = window.At(reinterpret_cast<HWND>(lParam));
            if (edit == nullptr || edit->enterPresses.empty()) return 0;
            auto it = window.controls.find(edit->enterPresses);
            if (it == window.controls.end() || it->second->kind != ControlKind::Button) return 0;
            // As a dialog presses its default button: not when it is hidden or disabled.
            const HWND button = it->second->handle;
            if (!IsWindowVisible(button) || !IsWindowEnabled(button)) return 0;
            const std::string windowName = window.name;
            const std::string controlName = it->first;
            Fire(windowName, controlName, EventKind::Clicked);
            return 0;
        }
        case WM_TIMER: {
            auto it = window.byTimer.find(static_cast<UINT_PTR>(wParam));
            if (it == window.byTimer.end()) break;
            const std::string windowName = window.name;
            const std::string controlName = it->second->name;
            Fire(windowName, controlName, EventKind::Tick);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN: {
            const LRESULT brush = DefWindowProcW(handle, message, wParam, lParam);
            const Control* control = window.At(reinterpret_cast<HWND>(lParam));
            if (control == nullptr) return brush;
            auto* dc = reinterpret_cast<HDC>(wParam);
            if (control->textColour) SetTextColor(dc, *control->textColour);
            if (control->background) {
                SetBkColor(dc, *control->background);
                return reinterpret_cast<LRESULT>(control->backgroundBrush.get());
            }
            if (control->seeThrough) {
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
            }
            // A read-only edit box asks as a label does; it keeps an edit box's background.
            if (control->kind == ControlKind::EditBox && message == WM_CTLCOLORSTATIC) {
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
            return brush;
        }
        case WM_SETCURSOR: {
            const Control* control = window.At(reinterpret_cast<HWND>(wParam));
            if (control == nullptr || control->cursor == Cursor::Default || LOWORD(lParam) != HTCLIENT) break;
            SetCursor(LoadCursorW(nullptr, CursorOf(control->cursor)));
            return TRUE;
        }
        case WM_DPICHANGED: {
            // Moved to a screen of another scale: the window takes the place and size the system
            // suggests, its whole rectangle (a size reckoned otherwise could put the window back
            // across the screens' border, and the scale would change back), and its controls are
            // laid out again for the new scale.
            window.dpi = LOWORD(wParam);
            window.Fit(*reinterpret_cast<const RECT*>(lParam));
            return 0;
        }
        case WM_CLOSE: {
            const std::string windowName = window.name;
            DestroyWindow(windowName);
            return 0;
        }
        case kSpeakStatusLine:
            SpeakStatusLine(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

Win32Form::Window* Win32Form::FindWindow(std::string_view window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.get();
}

Win32Form::Window* Win32Form::FindWindow(HWND handle) const {
    for (const auto& [name, window] : windows_) {
        if (window->handle == handle) return window.get();
    }
    return nullptr;
}

Win32Form::Control* Win32Form::FindControl(ControlRef ref) const {
    const Window* window = FindWindow(ref.window);
    if (window == nullptr) return nullptr;
    auto it = window->controls.find(ref.control);
    if (it == window->controls.end()) return nullptr;
    Control* control = it->second.get();
    // A control whose window was destroyed under the form is absent too.
    if (control->kind != ControlKind::Timer && !IsWindow(control->handle)) return nullptr;
    return control;
}

Win32Form::Control* Win32Form::FindControl(ControlRef ref, ControlKind kind) const {
    Control* control = FindControl(ref);
    return control != nullptr && control->kind == kind ? control : nullptr;
}

HWND Win32Form::WindowHandle(std::string_view window) const {
    const Window* found = FindWindow(window);
    return found != nullptr ? found->handle : nullptr;
}

HWND Win32Form::ControlWindow(ControlRef ref) const {
    const Control* control = FindControl(ref);
    return control != nullptr ? control->handle : nullptr;
}

void Win32Form::CreateWindow(const WindowLayout& layout, const EventTable& events) {
    if (windows_.contains(layout.name)) return;  // each window exists at most once
    auto owned = std::make_unique<Window>();
    Window& window = *owned;
    window.name = std::string(layout.name);
    window.events = events;
    window.closeOnEscape = layout.closeOnEscape;
    const DWORD style = FrameStyle(layout.frame);
    RECT outer{0, 0, layout.client.width, layout.client.height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    const std::wstring& caption = window.caption.Keep(Text(Utf8ToGbk(layout.caption)));
    // Known by its handle from the first message on, so it answers while its controls are built.
    windows_[window.name] = std::move(owned);
    window.handle = CreateWindowExW(0, kWindowClass, caption.c_str(), style, layout.outer.left,
                                    layout.outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                    nullptr, nullptr, Instance(), this);
    if (window.handle == nullptr) {
        windows_.erase(window.name);
        return;
    }
    if (!layout.accessibleName.empty()) {
        // A window without a caption has no text to be named by: its frame and its client area
        // are named as the layout says.
        const std::wstring name = DesignText(layout.accessibleName);
        Annotate(window.handle, CHILDID_SELF, AccessibleProperty::Name, name, OBJID_WINDOW);
        Annotate(window.handle, CHILDID_SELF, AccessibleProperty::Name, name);
    }
    window.outer = layout.outer;
    window.client = layout.client;
    window.style = style;
    window.dpi = DpiOf(window.handle);
    if (window.dpi != kLayoutDpi) window.Fit(std::nullopt);
    if (!layout.icon.empty()) {
        window.icon.reset(IconFromImage(Artwork(layout.icon)));
        if (window.icon) {
            SendMessageW(window.handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window.icon.get()));
            SendMessageW(window.handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window.icon.get()));
        }
    }
    // Tab, Shift+Tab and Enter as in a dialog (the message loop's dialog navigation).
    SetPropW(window.handle, kDialogKeysMark, reinterpret_cast<HANDLE>(1));
    BuildControls(window, layout);
    BuildShortcuts(window);
    const std::string name = window.name;
    if (layout.visible) ShowWindow(window.handle, SW_SHOW);
    Fire(name, {}, EventKind::Created);
}

void Win32Form::BuildControls(Window& window, const WindowLayout& layout) {
    int id = kFirstControlId;
    // Tab walks the siblings from the top of their z-order, so the rows in Tab's walk lie above
    // the others, in the rows' order; the others lie below them, each later row over the
    // earlier ones it overlaps. By parent: the last row in Tab's walk placed so far.
    std::unordered_map<HWND, HWND> lastInTabOrder;
    // By parent: the label row just before, which names an edit box that follows it.
    std::unordered_map<HWND, HWND> labelBefore;
    for (std::size_t index = 0; index < layout.controls.size(); ++index) {
        // Built as its tab stop is kept: no stop where the user would never see the focus.
        ControlRow row = layout.controls[index];
        row.tabStop = platform::InTabWalk(layout, row);
        auto control = std::make_unique<Control>();
        control->name = std::string(row.name);
        control->kind = row.kind;
        control->visible = row.visible;
        control->cursor = row.cursor;
        const int controlId = id++;
        control->id = controlId;
        if (row.kind == ControlKind::Button) {
            control->accessKey = row.accessKey;
            control->accessKeyShown = row.accessKeyShown;
        }
        control->enterPresses = std::string(row.enterPresses);
        if (row.kind == ControlKind::Timer) {
            control->timerId = static_cast<UINT_PTR>(controlId);
            window.byTimer[control->timerId] = control.get();
            if (row.timerPeriod > 0) {
                control->timerPeriod = row.timerPeriod;
                SetTimer(window.handle, control->timerId, static_cast<UINT>(row.timerPeriod), nullptr);
            }
            window.controls[control->name] = std::move(control);
            continue;
        }
        HWND parent = window.handle;
        if (!row.parent.empty()) {
            auto it = window.controls.find(row.parent);
            if (it != window.controls.end() && it->second->kind == ControlKind::GroupBox) {
                parent = it->second->handle;
                // Tab goes on into the group's controls.
                SetWindowLongPtrW(parent, GWL_EXSTYLE,
                                  GetWindowLongPtrW(parent, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
            }
        }
        const std::wstring caption = control->caption.Keep(Text(Utf8ToGbk(row.text)));
        control->geometry = row.geometry;
        control->font = SpecOf(row.font);
        for (const Column& column : row.columns) control->columnWidths.push_back(column.width);
        HFONT font = window.FontOf(control->font);
        switch (row.kind) {
            case ControlKind::PictureBox:
                BuildPictureBox(window, *control, row, parent, controlId);
                break;
            case ControlKind::Browser:
                BuildBrowser(window, *control, row, parent);
                break;
            case ControlKind::ThumbnailGrid:
                BuildThumbnailGrid(window, *control, row, parent, controlId);
                if (control->handle != nullptr)
                    SendMessageW(control->handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                break;
            default:
                control->handle = BuildNativeControl(
                    row, parent, controlId,
                    HasButtonCaption(row.kind) ? control->ShownCaption(caption) : caption, font, window.dpi);
                break;
        }
        if (control->handle == nullptr) continue;
        HWND& lastPlaced = lastInTabOrder[parent];
        HWND label =
            std::exchange(labelBefore[parent], row.kind == ControlKind::Label ? control->handle : nullptr);
        if (row.kind == ControlKind::EditBox && row.accessibleName.empty() && label != nullptr &&
            InTabOrder(row)) {
            // The accessibility layer names an edit box by the label just before it in the
            // z-order (GetWindow GW_HWNDPREV): the label goes right above the edit box.
            SetWindowPos(label, lastPlaced != nullptr ? lastPlaced : HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            lastPlaced = label;
        }
        SetWindowPos(control->handle, lastPlaced != nullptr ? lastPlaced : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (InTabOrder(row)) lastPlaced = control->handle;
        NameControl(*control, layout, index);
        if (row.kind == ControlKind::Label && row.announced) window.statusLine = control->handle;
        window.byHandle[control->handle] = control.get();
        if (row.kind == ControlKind::GroupBox)
            SetWindowSubclass(control->handle, &GroupProcedure, kGroupSubclassId, 0);
        if (row.kind == ControlKind::EditBox && !row.enterPresses.empty() && !row.multiLine)
            SetWindowSubclass(control->handle, &EnterProcedure, kEnterSubclassId, 0);
        if (row.kind == ControlKind::ComboBox) {
            COMBOBOXINFO info{};
            info.cbSize = sizeof(info);
            if (GetComboBoxInfo(control->handle, &info) && info.hwndList != nullptr)
                window.byHandle[info.hwndList] = control.get();
            const auto keyboard = reinterpret_cast<DWORD_PTR>(&control->lastInputKeyboard);
            SetWindowSubclass(control->handle, &InputProcedure, kInputSubclassId, keyboard);
            if (info.hwndList != nullptr)
                SetWindowSubclass(info.hwndList, &InputProcedure, kInputSubclassId, keyboard);
            for (auto item : row.items) control->items.emplace_back().Keep(Text(Utf8ToGbk(item)));
        }
        if (row.kind == ControlKind::ReportList) control->columns = static_cast<int>(row.columns.size());
        ApplyColours(*control, row);
        window.controls[control->name] = std::move(control);
    }
}

void Win32Form::BuildShortcuts(Window& window) {
    // A key shown in a caption is the caption's mnemonic, which the dialog navigation presses.
    std::vector<ACCEL> keys;
    for (const auto& [name, control] : window.controls) {
        if (control->kind != ControlKind::Button || control->accessKey == 0 || control->accessKeyShown)
            continue;
        keys.push_back(
            {FALT | FVIRTKEY, static_cast<WORD>(control->accessKey), static_cast<WORD>(control->id)});
    }
    if (keys.empty()) return;
    window.shortcuts.reset(CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));
    if (window.shortcuts) SetPropW(window.handle, kWindowAcceleratorsMark, window.shortcuts.get());
}

void Win32Form::NameControl(Control& control, const WindowLayout& layout, std::size_t index) {
    const ControlRow& row = layout.controls[index];
    control.announced = row.announced;
    if (row.kind == ControlKind::Label && row.announced) AnnotateStatusBar(control.handle);
    const std::wstring name = DesignText(AccessibleName(layout, index));
    switch (row.kind) {
        case ControlKind::PictureBox:
        case ControlKind::ThumbnailGrid:
            // Windows of our own classes: the accessibility layer names them by their text.
            SetWindowTextW(control.handle, name.c_str());
            break;
        case ControlKind::EditBox:
        case ControlKind::Button:
        case ControlKind::ReportList:
        case ControlKind::Browser:
        case ControlKind::GroupBox:
            // Named by their label or their caption, unless the row names them itself or a
            // caption of several lines is read as one line.
            if (!row.accessibleName.empty() ||
                (row.kind == ControlKind::Button && name != DesignText(row.text)))
                Annotate(control.handle, CHILDID_SELF, AccessibleProperty::Name, name);
            break;
        default:
            break;
    }
    if (const std::string description = AccessibleDescription(row); !description.empty())
        Annotate(control.handle, CHILDID_SELF, AccessibleProperty::Description, DesignText(description));
}

void Win32Form::BuildThumbnailGrid(Window& window, Control& control, const ControlRow& row, HWND parent,
                                   int id) {
    const RECT bounds = Bounds(row.geometry, window.dpi);
    control.thumbnail = row.thumbnail;
    const Rect thumbnail = Scaled({0, 0, row.thumbnail.width, row.thumbnail.height}, window.dpi);
    if (makers_.thumbnailGrid)
        control.thumbnailGrid =
            makers_.thumbnailGrid(parent, bounds, id, SIZE{thumbnail.width, thumbnail.height});
    if (!control.thumbnailGrid) {
        control.handle =
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD | (row.visible ? WS_VISIBLE : 0), bounds.left,
                            bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
        return;
    }
    control.handle = control.thumbnailGrid->Window();
    control.thumbnailGrid->SetDragGate(dragGate_);
    control.thumbnailGrid->OnActivated([this, windowName = window.name, controlName = control.name] {
        Fire(windowName, controlName, EventKind::ItemActivated);
    });
}

void Win32Form::BuildPictureBox(Window& window, Control& control, const ControlRow& row, HWND parent,
                                int id) {
    const RECT bounds = Bounds(row.geometry, window.dpi);
    if (makers_.pictureBox) control.pictureBox = makers_.pictureBox(parent, bounds, id, row.pictureMenu);
    if (control.pictureBox) {
        control.handle = control.pictureBox->Window();
        control.pictureBox->SetDragGate(dragGate_);
        control.pictureBox->OnSaveAs([this, windowName = window.name, controlName = control.name] {
            Fire(windowName, controlName, EventKind::SaveAsChosen);
        });
        if (BoundHandler(window.events, control.name, EventKind::AllTemplatesChosen)) {
            control.pictureBox->OfferAllTemplates(
                [this, windowName = window.name, controlName = control.name] {
                    Fire(windowName, controlName, EventKind::AllTemplatesChosen);
                });
        }
    } else {
        control.handle =
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD, bounds.left, bounds.top, bounds.right - bounds.left,
                            bounds.bottom - bounds.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    }
    if (control.handle == nullptr) return;
    if (row.border == Border::Single || row.border == Border::Sunken) {
        const LONG_PTR style = GetWindowLongPtrW(control.handle, GWL_STYLE);
        const LONG_PTR extended = GetWindowLongPtrW(control.handle, GWL_EXSTYLE);
        if (row.border == Border::Single) {
            SetWindowLongPtrW(control.handle, GWL_STYLE, style | WS_BORDER);
        } else {
            SetWindowLongPtrW(control.handle, GWL_EXSTYLE, extended | WS_EX_CLIENTEDGE);
        }
        SetWindowPos(control.handle, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // A box with a menu in Tab's walk, so the menu key reaches the menu from the keyboard.
    if (row.tabStop)
        SetWindowLongPtrW(control.handle, GWL_STYLE,
                          GetWindowLongPtrW(control.handle, GWL_STYLE) | WS_TABSTOP);
    if (!row.picture.empty()) {
        const Bytes artwork(Artwork(row.picture));
        if (control.pictureBox) {
            control.pictureBox->ShowArtwork(artwork);
        } else {
            control.keptPicture = artwork;
        }
    }
    ShowWindow(control.handle, row.visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Form::BuildBrowser(Window& window, Control& control, const ControlRow& row, HWND parent) {
    const RECT bounds = Bounds(row.geometry, window.dpi);
    if (makers_.browser) {
        control.browser = makers_.browser(
            parent, bounds, [this, windowName = window.name, controlName = control.name](bool loaded) {
                ReturnFocusFromBrowser(windowName, controlName);
                // A page that failed to load is no loaded page: its handler, which tells the
                // user the page is ready, does not run.
                if (loaded) Fire(windowName, controlName, EventKind::PageLoaded);
            });
    }
    if (control.browser) {
        control.handle = control.browser->Window();
    } else {
        control.handle =
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD, bounds.left, bounds.top, bounds.right - bounds.left,
                            bounds.bottom - bounds.top, parent, nullptr, Instance(), nullptr);
    }
    if (control.handle == nullptr) return;
    // Never a tab stop: Tab would lead into a page nobody sees.
    ShowWindow(control.handle, row.visible ? SW_SHOWNA : SW_HIDE);
    if (control.browser) control.browser->Navigate(GbkToWide(generatorHome_.view()));
}

void Win32Form::ApplyColours(Control& control, const ControlRow& row) {
    if (row.textColor) control.textColour = ToColorRef(*row.textColor);
    if (row.background) {
        control.background = ToColorRef(*row.background);
        control.backgroundBrush.reset(CreateSolidBrush(*control.background));
    }
    // The skin leaves the colours the layout set as they are.
    if (row.textColor) SetPropW(control.handle, kLayoutTextColourMark, reinterpret_cast<HANDLE>(1));
    if (row.background) SetPropW(control.handle, kLayoutBackgroundMark, reinterpret_cast<HANDLE>(1));
    control.seeThrough = row.kind == ControlKind::Label && !row.background;
    if (control.seeThrough) SetPropW(control.handle, kSeeThroughMark, reinterpret_cast<HANDLE>(1));
    control.marked = row.textColor || row.background || control.seeThrough;
}

void Win32Form::Fire(std::string_view window, std::string_view control, EventKind event) {
    const Window* found = FindWindow(window);
    if (found == nullptr) return;
    if (const Handler handler = BoundHandler(found->events, control, event)) handler();
}

void Win32Form::DestroyWindow(std::string_view name) {
    auto it = windows_.find(name);
    if (it == windows_.end()) return;
    std::unique_ptr<Window> window = std::move(it->second);
    windows_.erase(it);
    for (auto& [controlName, control] : window->controls) {
        if (control->timerId != 0 && control->timerPeriod > 0) KillTimer(window->handle, control->timerId);
        if (control->marked && control->handle != nullptr) RemoveMarks(control->handle);
    }
    RemovePropW(window->handle, kDialogKeysMark);
    RemovePropW(window->handle, kWindowAcceleratorsMark);
    ::DestroyWindow(window->handle);
    Handler destroyed;
    for (const auto& binding : window->events) {
        if (binding.control.empty() && binding.event == EventKind::Destroyed) destroyed = binding.handler;
    }
    // The record stays until the form goes: the caller may be one of the window's handlers, or
    // code of one of its picture boxes or its browser (a menu's or a page's own loop) running
    // a handler, and those objects must outlive it. Windows are made once per run.
    retired_.push_back(std::move(window));
    if (destroyed) destroyed();
}

bool Win32Form::WindowExists(std::string_view window) const {
    return FindWindow(window) != nullptr;
}

void Win32Form::SetVisible(ControlRef ref, bool visible) {
    if (ref.control.empty()) {
        const Window* window = FindWindow(ref.window);
        if (window == nullptr) return;
        ShowWindow(window->handle, visible ? SW_SHOW : SW_HIDE);
        if (visible) {
            BringWindowToTop(window->handle);
            SetForegroundWindow(window->handle);
        }
        return;
    }
    Control* control = FindControl(ref);
    if (control == nullptr) return;
    control->visible = visible;
    if (control->handle != nullptr) ShowWindow(control->handle, visible ? SW_SHOWNA : SW_HIDE);
}

bool Win32Form::IsVisible(ControlRef ref) const {
    if (ref.control.empty()) {
        const Window* window = FindWindow(ref.window);
        return window != nullptr && IsWindowVisible(window->handle);
    }
    const Control* control = FindControl(ref);
    if (control == nullptr) return false;
    // A control's own flag: it counts as shown even while its window is hidden.
    if (control->handle != nullptr) return (GetWindowLongPtrW(control->handle, GWL_STYLE) & WS_VISIBLE) != 0;
    return control->visible;
}

void Win32Form::SetText(ControlRef ref, const Text& text) {
    if (ref.control.empty()) {
        Window* window = FindWindow(ref.window);
        if (window != nullptr) SetWindowTextW(window->handle, window->caption.Keep(text).c_str());
        return;
    }
    Control* control = FindControl(ref);
    if (control == nullptr) return;
    switch (control->kind) {
        case ControlKind::Label: {
            const std::wstring& shown = control->caption.Keep(text);
            SetWindowTextW(control->handle, shown.c_str());
            if (control->seeThrough) RepaintUnder(control->handle);
            if (control->announced) Announce(ref.window, *control, shown);
            break;
        }
        case ControlKind::EditBox:
            SetWindowTextW(control->handle, control->caption.Keep(text).c_str());
            ShowFromTheStart(control->handle);
            break;
        case ControlKind::Button:
        case ControlKind::GroupBox:
            SetWindowTextW(control->handle, control->ShownCaption(control->caption.Keep(text)).c_str());
            break;
        default:
            break;
    }
}

Text Win32Form::GetText(ControlRef ref) const {
    if (ref.control.empty()) {
        const Window* window = FindWindow(ref.window);
        return window != nullptr ? window->caption.Recall(WindowText(window->handle)) : Text();
    }
    const Control* control = FindControl(ref);
    if (control == nullptr) return {};
    switch (control->kind) {
        case ControlKind::Label:
        case ControlKind::EditBox:
            return control->caption.Recall(WindowText(control->handle));
        case ControlKind::Button:
        case ControlKind::GroupBox:
            return control->caption.Recall(control->CaptionShown(WindowText(control->handle)));
        default:
            return {};
    }
}

void Win32Form::SetFocus(ControlRef ref) {
    const Control* control = FindControl(ref);
    if (control != nullptr && control->handle != nullptr) ::SetFocus(control->handle);
}

void Win32Form::SetTimerPeriod(ControlRef ref, int milliseconds) {
    Control* timer = FindControl(ref, ControlKind::Timer);
    if (timer == nullptr) return;
    const Window* window = FindWindow(ref.window);
    if (milliseconds > 0) {
        SetTimer(window->handle, timer->timerId, static_cast<UINT>(milliseconds), nullptr);  // restarts it
        timer->timerPeriod = milliseconds;
    } else {
        KillTimer(window->handle, timer->timerId);
        timer->timerPeriod = 0;
    }
}

int Win32Form::TimerPeriod(ControlRef ref) const {
    const Control* timer = FindControl(ref, ControlKind::Timer);
    return timer != nullptr ? timer->timerPeriod : 0;
}

void Win32Form::SetPicture(ControlRef ref, const Bytes& picture) {
    Control* box = FindControl(ref, ControlKind::PictureBox);
    if (box == nullptr) return;
    if (box->pictureBox) {
        box->pictureBox->Show(picture);
    } else {
        box->keptPicture = picture;
    }
}

Bytes Win32Form::GetPicture(ControlRef ref) const {
    const Control* box = FindControl(ref, ControlKind::PictureBox);
    if (box == nullptr) return {};
    return box->pictureBox ? box->pictureBox->Picture() : box->keptPicture;
}

void Win32Form::AddItem(ControlRef ref, const Text& item) {
    Control* combo = FindControl(ref, ControlKind::ComboBox);
    if (combo == nullptr) return;
    KeptText kept;
    const LRESULT index =
        SendMessageW(combo->handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kept.Keep(item).c_str()));
    if (index < 0) return;
    combo->items.push_back(std::move(kept));
    // The first item becomes the selection, as the box shows it.
    if (SendMessageW(combo->handle, CB_GETCURSEL, 0, 0) == CB_ERR)
        SendMessageW(combo->handle, CB_SETCURSEL, 0, 0);
}

int Win32Form::ItemCount(ControlRef ref) const {
    if (const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid); grid != nullptr)
        return grid->thumbnailGrid ? grid->thumbnailGrid->Count() : 0;
    const Control* combo = FindControl(ref, ControlKind::ComboBox);
    if (combo == nullptr) return 0;
    const LRESULT count = SendMessageW(combo->handle, CB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

Text Win32Form::ItemText(ControlRef ref, int index) const {
    const Control* combo = FindControl(ref, ControlKind::ComboBox);
    if (combo == nullptr || index < 0 || index >= ItemCount(ref)) return {};
    const LRESULT length = SendMessageW(combo->handle, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(combo->handle, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(shown.data()));
    shown.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
    const auto at = static_cast<std::size_t>(index);
    return at < combo->items.size() ? combo->items[at].Recall(shown) : Text(WideToGbk(shown));
}

int Win32Form::SelectedIndex(ControlRef ref) const {
    if (const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid); grid != nullptr)
        return grid->thumbnailGrid ? grid->thumbnailGrid->Current() : -1;
    const Control* combo = FindControl(ref, ControlKind::ComboBox);
    if (combo == nullptr) return -1;
    const LRESULT index = SendMessageW(combo->handle, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(index);
}

void Win32Form::SelectItem(ControlRef ref, int index) {
    if (const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid); grid != nullptr) {
        if (grid->thumbnailGrid) grid->thumbnailGrid->SetCurrent(index);
        return;
    }
    const Control* combo = FindControl(ref, ControlKind::ComboBox);
    // CB_SETCURSEL would clear the selection for an index past the items; such an index
    // changes nothing here, as on the other backends.
    if (combo == nullptr || index < -1 || index >= ItemCount(ref)) return;
    // CB_SETCURSEL sends no CBN_SELCHANGE: a selection made here runs no handler.
    SendMessageW(combo->handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32Form::AddThumbnail(ControlRef ref, const Text& title) {
    const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid);
    return grid != nullptr && grid->thumbnailGrid ? grid->thumbnailGrid->Add(GbkToWide(title.view())) : -1;
}

void Win32Form::SetThumbnail(ControlRef ref, int index, const Bytes& picture, const Text& note) {
    const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid);
    if (grid != nullptr && grid->thumbnailGrid)
        grid->thumbnailGrid->Set(index, picture, GbkToWide(note.view()));
}

void Win32Form::SetItemName(ControlRef ref, int index, const Text& name) {
    const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid);
    if (grid != nullptr && grid->thumbnailGrid)
        grid->thumbnailGrid->SetSpokenName(index, GbkToWide(name.view()));
}

void Win32Form::SetItemDescription(ControlRef ref, int index, const Text& description) {
    const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid);
    if (grid != nullptr && grid->thumbnailGrid)
        grid->thumbnailGrid->SetSpokenDescription(index, GbkToWide(description.view()));
}

void Win32Form::SetPictureFileName(ControlRef ref, int index, const Text& name) {
    if (const Control* grid = FindControl(ref, ControlKind::ThumbnailGrid); grid != nullptr) {
        if (grid->thumbnailGrid) grid->thumbnailGrid->SetFileName(index, name);
        return;
    }
    const Control* box = FindControl(ref, ControlKind::PictureBox);
    if (box != nullptr && box->pictureBox) box->pictureBox->SetFileName(name);
}

void Win32Form::SetDescription(ControlRef ref, const Text& description) {
    Control* control = FindControl(ref);
    if (control == nullptr || control->handle == nullptr) return;
    const std::wstring shown = GbkToWide(description.view());
    Annotate(control->handle, CHILDID_SELF, AccessibleProperty::Description, shown);
    NotifyAccessibleChange(control->handle, CHILDID_SELF, AccessibleProperty::Description);
    if (control->announced) Announce(ref.window, *control, shown);
}

void Win32Form::Announce(std::string_view windowName, const Control& source, const std::wstring& text) {
    Window* window = FindWindow(windowName);
    if (window == nullptr || window->statusLine == nullptr) return;
    // The focused control's own change the screen reader speaks itself.
    const bool focused = source.handle != nullptr && GetFocus() == source.handle;
    window->announcement.Add(source.name, focused ? std::string() : WideToUtf8(text));
    if (!window->announcing)
        window->announcing = PostMessageW(window->handle, kSpeakStatusLine, 0, 0) != FALSE;
}

void Win32Form::SpeakStatusLine(Window& window) {
    window.announcing = false;
    if (window.statusLine == nullptr || window.announcement.Empty()) return;
    // A live region's change is spoken as its name: the status line is named by what it says.
    Annotate(window.statusLine, CHILDID_SELF, AccessibleProperty::Name,
             Utf8ToWide(window.announcement.Take()));
    if (!IsWindowVisible(window.statusLine)) return;
    NotifyAccessibleChange(window.statusLine, CHILDID_SELF, AccessibleProperty::Name);
    NotifyLiveRegionChange(window.statusLine);
}

int Win32Form::AppendRow(ControlRef ref) {
    Control* list = FindControl(ref, ControlKind::ReportList);
    if (list == nullptr) return -1;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = RowCount(ref);
    item.pszText = const_cast<wchar_t*>(L"");
    const LRESULT index = SendMessageW(list->handle, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (index < 0) return -1;
    if (static_cast<std::size_t>(index) >= list->cells.size())
        list->cells.resize(static_cast<std::size_t>(index) + 1);
    list->cells[static_cast<std::size_t>(index)].assign(static_cast<std::size_t>(list->columns), KeptText());
    return static_cast<int>(index);
}

int Win32Form::RowCount(ControlRef ref) const {
    const Control* list = FindControl(ref, ControlKind::ReportList);
    if (list == nullptr) return 0;
    const LRESULT count = SendMessageW(list->handle, LVM_GETITEMCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

void Win32Form::SetCell(ControlRef ref, int row, int column, const Text& text) {
    Control* list = FindControl(ref, ControlKind::ReportList);
    if (list == nullptr || column < 0 || column >= list->columns || row < 0 || row >= RowCount(ref)) return;
    KeptText scratch;
    const auto at = static_cast<std::size_t>(row);
    KeptText& kept = at < list->cells.size() ? list->cells[at][static_cast<std::size_t>(column)] : scratch;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(kept.Keep(text).c_str());
    SendMessageW(list->handle, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

Text Win32Form::GetCell(ControlRef ref, int row, int column) const {
    const Control* list = FindControl(ref, ControlKind::ReportList);
    if (list == nullptr || column < 0 || column >= list->columns || row < 0 || row >= RowCount(ref))
        return {};
    std::wstring shown(256, L'\0');
    for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = shown.data();
        item.cchTextMax = static_cast<int>(shown.size());
        const LRESULT copied = SendMessageW(list->handle, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                            reinterpret_cast<LPARAM>(&item));
        if (copied < 0) return {};
        if (static_cast<std::size_t>(copied) + 1 < shown.size()) {
            shown.resize(static_cast<std::size_t>(copied));
            break;
        }
        shown.resize(shown.size() * 2);  // may have been cut short: ask again with more room
    }
    const auto at = static_cast<std::size_t>(row);
    return at < list->cells.size() ? list->cells[at][static_cast<std::size_t>(column)].Recall(shown)
                                   : Text(WideToGbk(shown));
}

Text Win32Form::BrowserAddress(ControlRef ref) const {
    const Control* browser = FindControl(ref, ControlKind::Browser);
    return browser != nullptr && browser->browser ? Text(WideToGbk(browser->browser->Address())) : Text();
}

void Win32Form::Navigate(ControlRef ref, const Text& address) {
    Control* browser = FindControl(ref, ControlKind::Browser);
    if (browser != nullptr && browser->browser) browser->browser->Navigate(GbkToWide(address.view()));
}

NativeHandle Win32Form::BrowserHandle(ControlRef ref) const {
    const Control* browser = FindControl(ref, ControlKind::Browser);
    if (browser == nullptr || !browser->browser) return 0;
    return reinterpret_cast<NativeHandle>(browser->browser->Window());
}

}  // namespace plakaru::platform::win32
