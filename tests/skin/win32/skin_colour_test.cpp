// The embedded skin library on real windows under Wine, loaded from memory as the program loads
// it: the colours of painted pixels before attaching, after attaching (in a window that existed
// and in one created afterwards) and after the library is unloaded. The window class answers its
// controls' colour messages the way the form does for controls whose layout row sets colours,
// and marks them with the form's window properties.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "backends/win32/layout_colour_marks.h"
#include "backends/win32/memory_module_loader.h"
#include "backends/win32/windows_api.h"
#include "skin/embedded_skin.h"
#include "skin/skin_api.h"
#include "skin/skin_format.h"
#include "skin/skin_scheme.h"

namespace plakaru::skin {
namespace {

using platform::win32::kLayoutBackgroundMark;
using platform::win32::kLayoutTextColourMark;
using platform::win32::kSeeThroughMark;

// A complete scheme whose colours all differ from each other and from the system's, so that a
// colour put in the wrong place shows. The gradient's ends are close: the rows near them are
// compared with a tolerance.
const Entries kTestScheme = {
    {"window", "#d8e8c8"},
    {"window.text", "#203060"},
    {"frame", "#a04000"},
    {"accent", "#c000c0"},
    {"accent.text", "#f0f0f0"},
    {"button.top", "#f8e0a0"},
    {"button.bottom", "#d8c080"},
    {"button.hover", "#e0f0ff"},
    {"button.pressed", "#90a0b0"},
    {"button.text", "#006040"},
    {"edit", "#fff0d0"},
    {"edit.text", "#600030"},
    {"scroll.track", "#d0d0f0"},
    {"scroll.handle", "#9090c0"},
    {"scroll.handle.hover", "#7070a0"},
    {"radius", "3"},
};
constexpr int kGradientTolerance = 6;

// The colours the form gives marked controls.
constexpr COLORREF kLayoutText = RGB(230, 20, 20);
constexpr COLORREF kLayoutBackground = RGB(0, 150, 80);

COLORREF SchemeColour(const Entries& scheme, std::string_view key) {
    for (const auto& entry : scheme) {
        if (entry.key == key) {
            const auto byte = [&](int at) { return std::stoi(entry.value.substr(at, 2), nullptr, 16); };
            return RGB(byte(1), byte(3), byte(5));
        }
    }
    ADD_FAILURE() << "no scheme key " << key;
    return CLR_INVALID;
}

struct GdiDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using OwnedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiDeleter>;
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDeleter>;
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDeleter>;

// The window procedure of a form: lets the system answer, then sets the layout's colours on
// the controls that carry the marks.
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const OwnedBrush layoutBrush(CreateSolidBrush(kLayoutBackground));
    const LRESULT answer = DefWindowProcW(window, message, wParam, lParam);
    if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return answer;
    const auto dc = reinterpret_cast<HDC>(wParam);
    const auto control = reinterpret_cast<HWND>(lParam);
    if (GetPropW(control, kLayoutTextColourMark) != nullptr) SetTextColor(dc, kLayoutText);
    if (GetPropW(control, kSeeThroughMark) != nullptr) {
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
    }
    if (GetPropW(control, kLayoutBackgroundMark) == nullptr) return answer;
    SetBkColor(dc, kLayoutBackground);
    return reinterpret_cast<LRESULT>(layoutBrush.get());
}

constexpr wchar_t kFormClass[] = L"PlakaruSkinTestForm";

void RegisterFormClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FormProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kFormClass;
    RegisterClassW(&windowClass);
}

enum Control {
    kWindow,  // the form's client area itself
    kLabel,
    kEdit,
    kReadOnlyEdit,
    kListBox,
    kButton,
    kGroupBox,
    kMarkedLabel,      // layout text colour and background
    kTextMarkedLabel,  // layout text colour only
    kMarkedButton,     // layout text colour and background
    kSeeThroughLabel,  // no background of its own, lying over the marked label's right end
    kMultiLineButton,  // a caption of two lines
    kControlCount,
};

struct ControlPlan {
    const wchar_t* className;
    DWORD style;
    DWORD extendedStyle;
    RECT place;  // left, top, right, bottom in the client area
    bool textMark;
    bool backgroundMark;
    bool seeThrough = false;
    const wchar_t* caption = nullptr;  // none: kCaption
};

// Thick capital I's in a large bold face: their middles are pure text colour.
constexpr wchar_t kCaption[] = L"IIII";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kSunken = WS_EX_CLIENTEDGE;
const ControlPlan kControls[kControlCount] = {
    {},
    {L"Static", kChild | SS_LEFT | WS_BORDER, 0, {10, 10, 170, 60}, false, false},
    {L"Edit", kChild | ES_LEFT, kSunken, {10, 70, 170, 120}, false, false},
    {L"Edit", kChild | ES_LEFT | ES_READONLY, kSunken, {10, 130, 170, 180}, false, false},
    {L"ListBox", kChild | LBS_NOINTEGRALHEIGHT, kSunken, {10, 190, 170, 240}, false, false},
    {L"Button", kChild | BS_PUSHBUTTON, 0, {190, 10, 350, 60}, false, false},
    {L"Button", kChild | BS_GROUPBOX, 0, {190, 70, 350, 180}, false, false},
    {L"Static", kChild | SS_LEFT, 0, {370, 10, 530, 60}, true, true},
    {L"Static", kChild | SS_LEFT, 0, {370, 70, 530, 120}, true, false},
    {L"Button", kChild | BS_PUSHBUTTON, 0, {370, 130, 530, 180}, true, true},
    {L"Static", kChild | SS_LEFT, WS_EX_TRANSPARENT, {490, 10, 560, 60}, false, false, true},
    {L"Button", kChild | BS_MULTILINE, 0, {190, 190, 350, 260}, false, false, false, L"I\r\nI"},
};
constexpr int kClientWidth = 560;
constexpr int kClientHeight = 260;

// A top-level window of the form's class with one control of each kind, shown and painted.
class Form {
public:
    Form(int left, int top)
        : font_(CreateFontW(-36, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                            NONANTIALIASED_QUALITY, 0, L"Tahoma")) {
        RECT outer{0, 0, kClientWidth, kClientHeight};
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        AdjustWindowRect(&outer, style, FALSE);
        window_ =
            CreateWindowExW(0, kFormClass, L"skin", style, left, top, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        controls_[kWindow] = window_;
        for (int index = kLabel; index < kControlCount; ++index) {
            const ControlPlan& plan = kControls[index];
            HWND control = CreateWindowExW(
                plan.extendedStyle, plan.className, plan.caption != nullptr ? plan.caption : kCaption,
                plan.style, plan.place.left, plan.place.top, plan.place.right - plan.place.left,
                plan.place.bottom - plan.place.top, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
            if (plan.textMark) SetPropW(control, kLayoutTextColourMark, reinterpret_cast<HANDLE>(1));
            if (plan.backgroundMark) SetPropW(control, kLayoutBackgroundMark, reinterpret_cast<HANDLE>(1));
            if (plan.seeThrough) SetPropW(control, kSeeThroughMark, reinterpret_cast<HANDLE>(1));
            controls_[index] = control;
        }
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
    ~Form() {
        for (int index = kLabel; index < kControlCount; ++index) {
            RemovePropW(controls_[index], kLayoutTextColourMark);
            RemovePropW(controls_[index], kLayoutBackgroundMark);
            RemovePropW(controls_[index], kSeeThroughMark);
        }
        DestroyWindow(window_);
    }
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    [[nodiscard]] HWND Handle(Control control) const { return controls_[control]; }

    [[nodiscard]] bool Created() const {
        for (HWND control : controls_) {
            if (control == nullptr) return false;
        }
        return true;
    }

    enum class Paint { kEverything, kPending };

    // Paints (everything, or only what waits to be painted) and copies the client area's pixels.
    void Capture(Paint paint = Paint::kEverything) {
        if (paint == Paint::kEverything) {
            RedrawWindow(window_, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        } else {
            RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), kClientWidth, -kClientHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC windowDc = GetDC(window_);
        HDC memoryDc = CreateCompatibleDC(windowDc);
        const OwnedBitmap bitmap(CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        const HGDIOBJ old = SelectObject(memoryDc, bitmap.get());
        BitBlt(memoryDc, 0, 0, kClientWidth, kClientHeight, windowDc, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        pixels_.assign(pixels, pixels + kClientWidth * kClientHeight);
        SelectObject(memoryDc, old);
        DeleteDC(memoryDc);
        ReleaseDC(window_, windowDc);
    }

    // The client area of `control` in the form's client coordinates.
    [[nodiscard]] RECT Area(Control control) const {
        RECT area;
        GetClientRect(controls_[control], &area);
        MapWindowPoints(controls_[control], window_, reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

    // The control's whole window, its border included, in the form's client coordinates.
    [[nodiscard]] RECT Outline(Control control) const {
        RECT outline;
        GetWindowRect(controls_[control], &outline);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&outline), 2);
        return outline;
    }

    // The captured colour at (x, y) of the control's client area.
    [[nodiscard]] COLORREF Pixel(Control control, int x, int y) const { return Pixel(Area(control), x, y); }
    // ... and of its whole window.
    [[nodiscard]] COLORREF BorderPixel(Control control, int x, int y) const {
        return Pixel(Outline(control), x, y);
    }

    // True when a captured pixel of the control is exactly `colour`.
    [[nodiscard]] bool Shows(Control control, COLORREF colour) const {
        const RECT area = Area(control);
        for (int y = 0; y < area.bottom - area.top; ++y) {
            for (int x = 0; x < area.right - area.left; ++x) {
                if (Pixel(area, x, y) == colour) return true;
            }
        }
        return false;
    }

private:
    // (x, y) in `area`, negative ones from its right or bottom edge.
    [[nodiscard]] COLORREF Pixel(const RECT& area, int x, int y) const {
        x = x < 0 ? area.right + x : area.left + x;
        y = y < 0 ? area.bottom + y : area.top + y;
        if (x < 0 || y < 0 || x >= kClientWidth || y >= kClientHeight) return CLR_INVALID;
        const std::uint32_t bgrx = pixels_[y * kClientWidth + x];
        return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
    }

    OwnedFont font_;
    HWND window_ = nullptr;
    HWND controls_[kControlCount]{};
    std::vector<std::uint32_t> pixels_;
};

// Where a colour is expected to come from.
struct Source {
    int system = -1;                // GetSysColor index
    const char* scheme = nullptr;   // the scheme's key
    COLORREF layout = CLR_INVALID;  // the form's colour for a marked control
};
constexpr Source System(int index) {
    return {index, nullptr, CLR_INVALID};
}
constexpr Source Scheme(const char* key) {
    return {-1, key, CLR_INVALID};
}
constexpr Source Layout(COLORREF colour) {
    return {-1, nullptr, colour};
}

COLORREF ColourFrom(const Source& source, const Entries& scheme) {
    if (source.system >= 0) return GetSysColor(source.system);
    if (source.scheme != nullptr) return SchemeColour(scheme, source.scheme);
    return source.layout;
}

enum class Spot {
    kClient,    // the pixel at (x, y) of the client area (negative: from the right or bottom edge)
    kOutline,   // the pixel at (x, y) of the whole window, border included
    kAnywhere,  // any pixel of the client area (text)
};

struct Probe {
    const char* what;
    Control control;
    Spot spot;
    int x;
    int y;
    Source system;  // before the skin, and after the library is gone
    Source skin;    // while the skin is attached
    int tolerance;
};

// The labels' and edits' text stays at their left, so their right ends show the background.
const Probe kProbes[] = {
    {"window background", kWindow, Spot::kClient, -6, -6, System(COLOR_BTNFACE), Scheme("window"), 0},
    {"label background", kLabel, Spot::kClient, -6, -6, System(COLOR_BTNFACE), Scheme("window"), 0},
    {"label text", kLabel, Spot::kAnywhere, 0, 0, System(COLOR_WINDOWTEXT), Scheme("window.text"), 0},
    {"label border", kLabel, Spot::kOutline, 0, 25, System(COLOR_WINDOWFRAME), Scheme("frame"), 0},
    {"edit background", kEdit, Spot::kClient, -6, -6, System(COLOR_WINDOW), Scheme("edit"), 0},
    {"edit text", kEdit, Spot::kAnywhere, 0, 0, System(COLOR_WINDOWTEXT), Scheme("edit.text"), 0},
    {"edit border, outer pixel", kEdit, Spot::kOutline, 0, 25, System(COLOR_BTNSHADOW), Scheme("frame"), 0},
    {"edit border, inner pixel", kEdit, Spot::kOutline, 1, 25, System(COLOR_3DDKSHADOW), Scheme("edit"), 0},
    {"read-only edit background", kReadOnlyEdit, Spot::kClient, -6, -6, System(COLOR_BTNFACE), Scheme("edit"),
     0},
    {"read-only edit text", kReadOnlyEdit, Spot::kAnywhere, 0, 0, System(COLOR_WINDOWTEXT),
     Scheme("edit.text"), 0},
    {"list box background", kListBox, Spot::kClient, -6, -6, System(COLOR_WINDOW), Scheme("edit"), 0},
    {"list box border", kListBox, Spot::kOutline, 0, 25, System(COLOR_BTNSHADOW), Scheme("frame"), 0},
    {"button face, top", kButton, Spot::kClient, 8, 3, System(COLOR_BTNFACE), Scheme("button.top"),
     kGradientTolerance},
    {"button face, bottom", kButton, Spot::kClient, 8, -4, System(COLOR_BTNFACE), Scheme("button.bottom"),
     kGradientTolerance},
    {"button text", kButton, Spot::kAnywhere, 0, 0, System(COLOR_BTNTEXT), Scheme("button.text"), 0},
    {"button border", kButton, Spot::kClient, 0, 25, System(COLOR_BTNHIGHLIGHT), Scheme("frame"), 0},
    {"group box title", kGroupBox, Spot::kAnywhere, 0, 0, System(COLOR_WINDOWTEXT), Scheme("accent"), 0},
    {"group box frame", kGroupBox, Spot::kClient, 0, 70, System(COLOR_BTNSHADOW), Scheme("frame"), 0},
    {"marked label background", kMarkedLabel, Spot::kClient, -6, -6, Layout(kLayoutBackground),
     Layout(kLayoutBackground), 0},
    {"marked label text", kMarkedLabel, Spot::kAnywhere, 0, 0, Layout(kLayoutText), Layout(kLayoutText), 0},
    {"text-marked label background", kTextMarkedLabel, Spot::kClient, -6, -6, System(COLOR_BTNFACE),
     Scheme("window"), 0},
    {"text-marked label text", kTextMarkedLabel, Spot::kAnywhere, 0, 0, Layout(kLayoutText),
     Layout(kLayoutText), 0},
    {"marked button face", kMarkedButton, Spot::kClient, 8, 3, System(COLOR_BTNFACE), System(COLOR_BTNFACE),
     0},
    // The see-through label paints no background over the marked label below it.
    {"marked label under a see-through one", kSeeThroughLabel, Spot::kClient, -35, -3,
     Layout(kLayoutBackground), Layout(kLayoutBackground), 0},
    {"see-through label text", kSeeThroughLabel, Spot::kAnywhere, 0, 0, System(COLOR_WINDOWTEXT),
     Scheme("window.text"), 0},
    // The first line's "I" stands in the button's upper rows, above where one centred line is.
    {"multi-line button, first line", kMultiLineButton, Spot::kClient, 80, 16, System(COLOR_BTNTEXT),
     Scheme("button.text"), 0},
};

bool Near(COLORREF actual, COLORREF expected, int tolerance) {
    const auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    return actual != CLR_INVALID && close(GetRValue(actual), GetRValue(expected)) &&
           close(GetGValue(actual), GetGValue(expected)) && close(GetBValue(actual), GetBValue(expected));
}

std::string Hex(COLORREF colour) {
    if (colour == CLR_INVALID) return "(none)";
    char text[8];
    snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

void ExpectPixel(const Form& form, Control control, Spot spot, int x, int y, COLORREF expected,
                 int tolerance) {
    if (spot == Spot::kAnywhere) {
        EXPECT_TRUE(form.Shows(control, expected)) << "no pixel of " << Hex(expected);
        return;
    }
    const COLORREF actual =
        spot == Spot::kClient ? form.Pixel(control, x, y) : form.BorderPixel(control, x, y);
    EXPECT_TRUE(Near(actual, expected, tolerance)) << Hex(actual) << " instead of " << Hex(expected);
}

enum class Phase { System, Skin };

void ExpectColours(Form& form, Phase phase, const Entries& scheme) {
    form.Capture();
    for (const Probe& probe : kProbes) {
        SCOPED_TRACE(probe.what);
        const COLORREF expected = ColourFrom(phase == Phase::Skin ? probe.skin : probe.system, scheme);
        ExpectPixel(form, probe.control, probe.spot, probe.x, probe.y, expected, probe.tolerance);
    }
}

int Attach(AttachFunction attach, std::string_view data) {
    return attach(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), nullptr,
                  0, 0, 0);
}

// Sees faults of code lying near `address` (in the image of an unloaded library) while it
// lives. Wine swallows faults inside window callbacks, so a hook or subclass left pointing into
// the unloaded image would go unnoticed without it.
class FaultWatch {
public:
    explicit FaultWatch(const void* address) {
        constexpr std::uintptr_t kImageReach = 4 << 20;
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        low_ = at - kImageReach;
        high_ = at + kImageReach;
        seen_ = false;
        handler_ = AddVectoredExceptionHandler(1, &FaultWatch::Handler);
    }
    ~FaultWatch() { RemoveVectoredExceptionHandler(handler_); }
    FaultWatch(const FaultWatch&) = delete;
    FaultWatch& operator=(const FaultWatch&) = delete;

    [[nodiscard]] bool Seen() const { return seen_; }

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* exception) {
        const auto at = reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress);
        if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && at >= low_ &&
            at < high_) {
            seen_ = true;
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    static inline std::atomic<std::uintptr_t> low_{0};
    static inline std::atomic<std::uintptr_t> high_{0};
    static inline std::atomic<bool> seen_{false};
    void* handler_ = nullptr;
};

class SkinColourTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterFormClass();
        ASSERT_TRUE(loader_.Load(Bytes(EmbeddedSkinLibrary())));
        attach_ = reinterpret_cast<AttachFunction>(loader_.GetExport(kAttachExport));
        ASSERT_NE(attach_, nullptr);
        const Encoded encoded = Encode(kTestScheme);
        ASSERT_EQ(encoded.error, FormatError::None);
        testSkin_ = encoded.data;
    }

    platform::MemoryModuleLoader loader_;
    AttachFunction attach_ = nullptr;
    std::string testSkin_;
};

// Windows that exist when the skin is attached take it as well: the program attaches from its
// main window's created event, with the main window already there.
TEST_F(SkinColourTest, WindowsShowTheSystemColoursBeforeAndTheSkinsAfterAttachingAndLayoutColoursStay) {
    Form before(0, 0);
    ASSERT_TRUE(before.Created());
    {
        SCOPED_TRACE("before attaching");
        ExpectColours(before, Phase::System, kTestScheme);
    }
    ASSERT_EQ(Attach(attach_, testSkin_), kAttached);
    {
        SCOPED_TRACE("a window that existed when the skin was attached");
        ExpectColours(before, Phase::Skin, kTestScheme);
    }
    Form after(0, 320);
    ASSERT_TRUE(after.Created());
    SCOPED_TRACE("a window created after attaching");
    ExpectColours(after, Phase::Skin, kTestScheme);
}

// A second attach sets no second hook: once the library is unloaded no call reaches its code
// (a hook or subclass left behind would run unloaded code at the next window's creation or
// painting), and the windows show the system's colours again.
TEST_F(SkinColourTest, UnloadingTakesTheSkinOffAfterASecondAttach) {
    Form skinned(0, 0);
    ASSERT_TRUE(skinned.Created());
    ASSERT_EQ(Attach(attach_, testSkin_), kAttached);
    ASSERT_EQ(Attach(attach_, testSkin_), kAttached);
    const FaultWatch watch(reinterpret_cast<const void*>(attach_));
    ASSERT_TRUE(loader_.Unload());
    {
        SCOPED_TRACE("the window skinned before the library was unloaded");
        ExpectColours(skinned, Phase::System, kTestScheme);
    }
    Form later(0, 320);
    ASSERT_TRUE(later.Created());
    {
        SCOPED_TRACE("a window created after the library was unloaded");
        ExpectColours(later, Phase::System, kTestScheme);
    }
    EXPECT_FALSE(watch.Seen()) << "the unloaded library's code was called";
}

enum class Action { kPress, kHover, kFocus };

// A control's state changed by the user, and where it shows.
struct StateProbe {
    const char* what;
    Action action;
    Control control;
    Spot spot;
    int x;
    int y;
    const char* scheme;
    int tolerance;
};

const StateProbe kStateProbes[] = {
    {"pressed button face", Action::kPress, kButton, Spot::kClient, 8, 3, "button.pressed", 0},
    {"pressed button text", Action::kPress, kButton, Spot::kAnywhere, 0, 0, "button.text", 0},
    {"hovered button face", Action::kHover, kButton, Spot::kClient, 8, 3, "button.hover", 0},
    {"hovered button border", Action::kHover, kButton, Spot::kClient, 0, 25, "accent", 0},
    {"focused button border", Action::kFocus, kButton, Spot::kClient, 0, 25, "accent", 0},
    {"focused button face", Action::kFocus, kButton, Spot::kClient, 8, 3, "button.top", kGradientTolerance},
    {"focused edit border", Action::kFocus, kEdit, Spot::kOutline, 0, 25, "accent", 0},
};

// The state is shown by what the controls paint as it changes: nothing is invalidated by hand.
// (The mouse leaving is posted, and no message is taken from the queue before the capture.)
TEST_F(SkinColourTest, ButtonsAndEditsShowTheirStatesInTheSkinsColours) {
    ASSERT_EQ(Attach(attach_, testSkin_), kAttached);
    for (const StateProbe& probe : kStateProbes) {
        SCOPED_TRACE(probe.what);
        Form form(0, 0);
        ASSERT_TRUE(form.Created());
        form.Capture();
        HWND control = form.Handle(probe.control);
        switch (probe.action) {
            case Action::kPress:
                SendMessageW(control, BM_SETSTATE, TRUE, 0);
                break;
            case Action::kHover:
                SendMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
                break;
            case Action::kFocus:
                SetFocus(control);
                break;
        }
        form.Capture(Form::Paint::kPending);
        const COLORREF expected = SchemeColour(kTestScheme, probe.scheme);
        ExpectPixel(form, probe.control, probe.spot, probe.x, probe.y, expected, probe.tolerance);
    }
}

// The skin the program carries, as the program attaches it.
TEST_F(SkinColourTest, TheEmbeddedSkinColoursTheWindowsWithItsOwnScheme) {
    const std::string_view embedded = EmbeddedSkinData();
    const Decoded decoded = Decode(embedded);
    ASSERT_EQ(decoded.error, FormatError::None);
    ASSERT_EQ(Attach(attach_, embedded), kAttached);
    Form form(0, 0);
    ASSERT_TRUE(form.Created());
    form.Capture();
    EXPECT_EQ(Hex(form.Pixel(kWindow, -6, -6)), Hex(SchemeColour(decoded.entries, "window")));
    EXPECT_TRUE(form.Shows(kLabel, SchemeColour(decoded.entries, "window.text")));
}

}  // namespace
}  // namespace plakaru::skin
