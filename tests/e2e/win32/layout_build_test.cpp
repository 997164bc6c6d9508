// Both windows built by the Windows form, as the program builds them, compared control by
// control with the window description kept apart from the layout rows: window class, place
// and size, caption bytes, font, colours, visibility and tab stop; and every event of the
// main window's table reaching its handler.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/layouts.h"
#include "layout_expectations/expected_layout.h"
#include "platform/gbk_codec.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/picture_box.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_form.h"
#include "window_user.h"

namespace plakaru::testing {
namespace {

using layout::ExpectedControl;
using layout::L;
using layout::M;
using platform::ControlKind;
using platform::win32::Win32Form;

Text Gbk(std::string_view utf8) {
    return Text(platform::Utf8ToGbk(utf8));
}

layout::Colour FromColorRef(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// The window class each kind is made of.
std::string ClassFor(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return "Static";
        case ControlKind::EditBox:
            return "Edit";
        case ControlKind::Button:
        case ControlKind::GroupBox:
            return "Button";
        case ControlKind::ComboBox:
            return "ComboBox";
        case ControlKind::ReportList:
            return "SysListView32";
        case ControlKind::PictureBox:
            return "Plakaru.PictureBox";
        case ControlKind::Browser:
            return "PlakaruBrowserHost";
        case ControlKind::ThumbnailGrid:
            return "Plakaru.ThumbnailGrid";
        case ControlKind::Timer:
            break;
    }
    return {};
}

// The colours a control paints with: what its parent answers to the colour question the
// control asks before painting (list views keep theirs themselves).
struct Painted {
    layout::Colour text;
    layout::Colour background;
};
Painted PaintedColours(HWND control, ControlKind kind) {
    if (kind == ControlKind::ReportList) {
        return {FromColorRef(static_cast<COLORREF>(SendMessageW(control, LVM_GETTEXTCOLOR, 0, 0))),
                FromColorRef(static_cast<COLORREF>(SendMessageW(control, LVM_GETBKCOLOR, 0, 0)))};
    }
    UINT question = WM_CTLCOLORSTATIC;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (kind == ControlKind::EditBox && !(style & ES_READONLY)) question = WM_CTLCOLOREDIT;
    if (kind == ControlKind::ComboBox) question = WM_CTLCOLOREDIT;
    if (kind == ControlKind::Button) question = WM_CTLCOLORBTN;
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(control), question, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    Painted painted{FromColorRef(GetTextColor(dc)), {}};
    LOGBRUSH logBrush{};
    if (brush != nullptr && GetObjectW(brush, sizeof logBrush, &logBrush) == sizeof logBrush)
        painted.background = FromColorRef(logBrush.lbColor);
    else
        painted.background = {-1, -1, -1};  // no brush: nothing the layout could have set
    DeleteDC(dc);
    return painted;
}

// A control's place in its parent's client area.
layout::Rect PlaceInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

std::string ToString(const layout::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::string ToString(const layout::Colour& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class LayoutBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus.Started());
        app::MainWindowHandlers main;
        const auto note = [this](const char* what) { return [this, what] { events.push_back(what); }; };
        main.created = note("created");
        main.generatePicture = note("generatePicture");
        main.loadCatalogue = note("loadCatalogue");
        main.savePicture = note("savePicture");
        main.checkVersion = note("checkVersion");
        main.readPreview = note("readPreview");
        main.previewTimerTick = note("previewTimerTick");
        main.onPageLoaded = note("onPageLoaded");
        main.chooseTemplate = note("chooseTemplate");
        main.savePictureAs = note("savePictureAs");
        main.destroyed = note("destroyed");
        form.CreateWindow(app::MainWindowLayout(), app::MainWindowEvents(main));
        form.CreateWindow(app::LoadingWindowLayout(), {});
    }

    void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    platform::win32::GdiplusSession gdiplus;
    Win32Form form{
        Text("about:blank"),
        {.pictureBox = platform::win32::PictureBox::Create,
         .browser = platform::win32::BrowserHost::Create,
         .thumbnailGrid = platform::win32::ThumbnailGrid::Create}};
    std::vector<std::string> events;
};

TEST_F(LayoutBuild, EveryControlMatchesTheWindowDescription) {
    std::set<std::pair<std::string_view, std::string_view>> described;
    for (const ExpectedControl& e : layout::kControls) {
        SCOPED_TRACE(std::string(e.window) + "/" + std::string(e.name));
        described.emplace(e.window, e.name);
        const HWND control = form.ControlWindow({e.window, e.name});
        if (e.kind == ControlKind::Timer) {
            EXPECT_EQ(control, nullptr);                         // a timer of the window, not a window
            EXPECT_EQ(form.TimerPeriod({e.window, e.name}), 0);  // stopped at design time
            continue;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ClassOf(control), ClassFor(e.kind));
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        if (e.kind == ControlKind::GroupBox || e.kind == ControlKind::Button) {
            EXPECT_EQ((style & BS_TYPEMASK) == BS_GROUPBOX, e.kind == ControlKind::GroupBox);
        }

        const HWND parent =
            e.parent.empty() ? form.WindowHandle(e.window) : form.ControlWindow({e.window, e.parent});
        EXPECT_EQ(GetParent(control), parent);
        const layout::Rect place = PlaceInParent(control);
        // A drop-down combo box is as high as its selection field; its list drops below.
        if (e.kind == ControlKind::ComboBox) {
            EXPECT_EQ(ToString({place.x, place.y, place.width, 0}),
                      ToString({e.rect.x, e.rect.y, e.rect.width, 0}));
        } else {
            EXPECT_EQ(ToString(place), ToString(e.rect));
        }

        // The caption: the described text, read back as the same GBK bytes, by the form and
        // from the window itself.
        EXPECT_EQ(form.GetText({e.window, e.name}), Gbk(e.text));
        // A picture box's window text is its accessible name, which shows nowhere.
        if (e.kind != ControlKind::ComboBox && e.kind != ControlKind::ReportList &&
            e.kind != ControlKind::PictureBox) {
            wchar_t caption[512] = {};
            GetWindowTextW(control, caption, 512);
            EXPECT_EQ(platform::win32::WideToGbk(caption), Gbk(layout::ShownCaption(e)).str());
        }

        EXPECT_EQ((style & WS_VISIBLE) == 0, (e.flags & layout::kHidden) != 0);
        // Tab stops only where the user sees the focus: neither the hidden browser nor any
        // working control beyond the window's edges is a stop.
        EXPECT_EQ((style & WS_TABSTOP) != 0,
                  (e.flags & layout::kTab) != 0 && (e.flags & layout::kBeyond) == 0);

        if (e.kind != ControlKind::PictureBox && e.kind != ControlKind::Browser) {
            const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            ASSERT_NE(font, nullptr);
            LOGFONTW face{};
            ASSERT_EQ(GetObjectW(font, sizeof face, &face), static_cast<int>(sizeof face));
            EXPECT_EQ(Utf8(face.lfFaceName), layout::kFontFace);
            EXPECT_EQ(face.lfHeight, -e.pixels);
            EXPECT_EQ(face.lfWeight, e.weight);
        }

        const Painted painted = PaintedColours(control, e.kind);
        if (const auto text = layout::ShownTextColour(e)) {
            EXPECT_EQ(ToString(painted.text), ToString(*text));
        }
        if (const auto background = layout::ShownBackground(e)) {
            EXPECT_EQ(ToString(painted.background), ToString(*background));
        }
    }
    // No control beyond the described ones.
    for (const auto& layoutRows : {app::MainWindowLayout(), app::LoadingWindowLayout()}) {
        for (const auto& row : layoutRows.controls)
            EXPECT_TRUE(described.contains({layoutRows.name, row.name})) << row.name;
    }
}

TEST_F(LayoutBuild, ListAndComboBoxFollowTheirRows) {
    const HWND list = form.ControlWindow({M, "超级列表框1"});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), std::ssize(layout::kListColumns));
    for (int i = 0; i < std::ssize(layout::kListColumns); ++i) {
        SCOPED_TRACE(i);
        wchar_t heading[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = heading;
        column.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(Utf8(heading), layout::kListColumns[i].heading);
        EXPECT_EQ(column.cx, layout::kListColumns[i].width);
    }
    EXPECT_EQ(form.RowCount({M, "超级列表框1"}), 0);

    const HWND combo = form.ControlWindow({M, "组合框1"});
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(GetWindowLongW(combo, GWL_STYLE) & 3, CBS_DROPDOWNLIST);  // a list, not an edit field
    EXPECT_EQ(ComboItems(combo), std::vector<std::string>{std::string(layout::kComboFirstItem)});
    EXPECT_EQ(form.ItemText({M, "组合框1"}, 0), Gbk(layout::kComboFirstItem));
}

TEST_F(LayoutBuild, WindowsHaveTheirFramesSizesAndCaptions) {
    for (const auto& expected : {layout::kMainWindowFrame, layout::kLoadingWindowFrame}) {
        SCOPED_TRACE(expected.name);
        const HWND window = form.WindowHandle(expected.name);
        ASSERT_NE(window, nullptr);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(ToString({0, 0, client.right, client.bottom}), ToString(expected.client));
        if (expected.outer.width != 0) {
            RECT outer{};
            GetWindowRect(window, &outer);
            EXPECT_EQ(ToString({outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top}),
                      ToString(expected.outer));
        }
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, expected.framed);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_FALSE(style & WS_THICKFRAME);  // fixed size
        EXPECT_EQ((style & WS_VISIBLE) != 0, expected.shownAtCreation);
        EXPECT_EQ(TextOf(window), expected.title);
    }
}

// Each event of the main window's table, caused as Windows causes it, reaches its handler.
TEST_F(LayoutBuild, TheMainWindowsEventsReachTheirHandlers) {
    EXPECT_EQ(events, std::vector<std::string>{"created"});
    form.SetVisible({M, {}}, true);
    const struct {
        std::string_view control;
        std::string action;  // "click", "select" or "tick"
        std::string handler;
    } cases[] = {
        {"按钮1", "click", "generatePicture"}, {"按钮2", "click", "loadCatalogue"},
        {"按钮3", "click", "savePicture"},     {"按钮4", "click", "checkVersion"},
        {"按钮5", "click", "readPreview"},     {"组合框1", "select", "chooseTemplate"},
        {"时钟1", "tick", "previewTimerTick"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control));
        events.clear();
        const HWND control = form.ControlWindow({M, c.control});
        if (c.action == "click") {
            ASSERT_NE(control, nullptr);
            SendMessageW(control, BM_CLICK, 0, 0);
        } else if (c.action == "select") {
            ASSERT_NE(control, nullptr);
            // What the combo box sends its parent when the user picks an item from its list.
            SendMessageW(control, CB_SETCURSEL, 0, 0);
            SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(control));
        } else {
            form.SetTimerPeriod({M, c.control}, 10);
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                Pump();
                return !events.empty();
            },
            std::chrono::seconds(10)));
        if (c.action == "tick") form.SetTimerPeriod({M, c.control}, 0);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), c.handler);
    }
    events.clear();
    form.DestroyWindow(M);
    EXPECT_EQ(events, std::vector<std::string>{"destroyed"});
}

}  // namespace
}  // namespace plakaru::testing
