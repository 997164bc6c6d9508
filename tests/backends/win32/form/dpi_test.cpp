// The form on a screen of 144 dots per inch (the prefix's LogPixels), in a program carrying the
// program's own manifest: windows, controls, fonts and thumbnails are 1.5 times their layout
// values, and twice them after the window is told it moved to a screen of 192. Documented
// behaviour relied on: WM_DPICHANGED carries the new scale in wParam and, in lParam, the
// rectangle the system suggests for the window on the new screen, which the window is expected
// to take, its place and its size.

#include "backends/win32/win32_form.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string_view>
#include <vector>

#include "app/layouts.h"
#include "platform/context.h"
#include "backends/win32/artwork.h"
#include "backends/win32/control_builder.h"
#include "backends/win32/picture_box.h"
#include "backends/win32/thumbnail_grid.h"
#include "backends/win32/windows_api.h"

namespace plakaru::testing {
namespace {

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;
constexpr auto G = app::kGalleryWindow;
using platform::win32::Win32Form;

struct Place {
    int left, top, width, height;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "{" << p.left << ", " << p.top << ", " << p.width << ", " << p.height << "}";
}

// Where a control lies within its parent's client area, and how big it is.
Place PlaceOf(HWND control) {
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

int FontHeightOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return -font.lfHeight;
}

struct Expected {
    std::string_view control;
    Place place;
    int fontHeight;
};

void ExpectClientArea(const Win32Form& form, std::string_view window, SIZE client) {
    SCOPED_TRACE(window);
    RECT area{};
    GetClientRect(form.WindowHandle(window), &area);
    EXPECT_EQ(area.right, client.cx);
    EXPECT_EQ(area.bottom, client.cy);
}

void ExpectLaidOut(const Win32Form& form, const std::vector<Expected>& controls) {
    for (const Expected& row : controls) {
        SCOPED_TRACE(row.control);
        const HWND control = form.ControlWindow({M, row.control});
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(PlaceOf(control), row.place);
        EXPECT_EQ(FontHeightOf(control), row.fontHeight);
    }
}

TEST(Win32FormDpi, ScalesTheLayoutByTheScreensDotsPerInch) {
    Win32Form form(Text("about:blank"));
    form.CreateWindow(app::MainWindowLayout(), {});
    form.CreateWindow(app::LoadingWindowLayout(), {});
    const HWND window = form.WindowHandle(M);
    ASSERT_NE(window, nullptr);
    // The prefix's screen, seen by a program that declares itself aware of it.
    ASSERT_EQ(platform::win32::DpiOf(window), 144U);

    // Layout: main client 789 x 567, loading client 156 x 18; 组合框1 {517, 33, 259, 20} font 14
    // (its closed height); 编辑框1 {55, 33, 128, 16} and 按钮1 {16, 121, 104, 31} in their group,
    // font 12 and 12.
    ExpectClientArea(form, M, {1184, 851});
    ExpectClientArea(form, L, {234, 27});
    ExpectLaidOut(form, {{"组合框1", {776, 50, 389, 30}, 21},
                         {"编辑框1", {83, 50, 192, 24}, 18},
                         {"按钮1", {24, 182, 156, 47}, 18},
                         {"分组框1", {744, 84, 432, 324}, 18}});
    // The list's first column, 50 wide.
    EXPECT_EQ(SendMessageW(form.ControlWindow({M, "超级列表框1"}), LVM_GETCOLUMNWIDTH, 0, 0), 75);

    // Moved to a screen of 192: laid out again at twice the layout's values (the main window's
    // client area would be larger than the virtual screen; the loading window's shows it). The
    // loading window, without a frame, takes the suggested rectangle whole, also where its size
    // is not the layout's own reckoning (312 x 36), as the system's rounding may make it.
    RECT suggested{100, 100, 1700, 1300};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    RECT loadingSuggested{20, 30, 340, 70};
    SendMessageW(form.WindowHandle(L), WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&loadingSuggested));
    ExpectClientArea(form, L, {320, 40});
    ExpectLaidOut(form, {{"组合框1", {1034, 66, 518, 40}, 28},
                         {"编辑框1", {110, 66, 256, 32}, 24},
                         {"按钮1", {32, 242, 208, 62}, 24},
                         {"分组框1", {992, 112, 576, 432}, 24}});
    EXPECT_EQ(SendMessageW(form.ControlWindow({M, "超级列表框1"}), LVM_GETCOLUMNWIDTH, 0, 0), 100);
    RECT outer{};
    GetWindowRect(form.WindowHandle(L), &outer);
    EXPECT_EQ(outer.left, 20);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right, 340);
    EXPECT_EQ(outer.bottom, 70);
}

// The colour at the middle of an entry's image, drawn from the list's image list.
COLORREF MiddleOfImage(HWND list, int item, SIZE size) {
    LVITEMW asked{};
    asked.mask = LVIF_IMAGE;
    asked.iItem = item;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&asked));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HGDIOBJ old = SelectObject(memory, canvas);
    ImageList_Draw(ListView_GetImageList(list, LVSIL_NORMAL), asked.iImage, memory, 0, 0, ILD_NORMAL);
    const COLORREF middle = GetPixel(memory, size.cx / 2, size.cy / 2);
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return middle;
}

// The gallery's thumbnails (124 x 140 in the layout) are drawn at the screen's scale, and drawn
// again, with their pictures, at the new scale when the window moves to another screen.
TEST(Win32FormDpi, TheGallerysThumbnailsAreDrawnAgainAtTheNewScale) {
    platform::win32::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Started());
    Win32Form form(Text("about:blank"), {nullptr, nullptr, &platform::win32::ThumbnailGrid::Create});
    form.CreateWindow(app::GalleryWindowLayout(), {});
    const platform::ControlRef grid{G, app::kGalleryGrid};
    const HWND list = FindWindowExW(form.ControlWindow(grid), nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    const int pictured = form.AddThumbnail(grid, Text("photo"));
    form.SetThumbnail(grid, pictured, Bytes(platform::win32::Artwork("sample_photo.jpg")), Text());
    const int empty = form.AddThumbnail(grid, Text("none"));
    const COLORREF emptyFrame = RGB(236, 236, 236);

    const struct {
        const char* when;
        UINT dpi;  // the screen the window is told it moved to; 0: where it was made
        SIZE thumbnail;
    } rows[] = {{"made at 144", 0, {186, 210}}, {"moved to 192", 192, {248, 280}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        if (row.dpi != 0) {
            RECT suggested{0, 0, 1612, 1250};
            SendMessageW(form.WindowHandle(G), WM_DPICHANGED, MAKEWPARAM(row.dpi, row.dpi),
                         reinterpret_cast<LPARAM>(&suggested));
        }
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(ListView_GetImageList(list, LVSIL_NORMAL), &width, &height));
        EXPECT_EQ(width, row.thumbnail.cx);
        EXPECT_EQ(height, row.thumbnail.cy);
        EXPECT_NE(MiddleOfImage(list, pictured, row.thumbnail), emptyFrame);
        EXPECT_EQ(MiddleOfImage(list, empty, row.thumbnail), emptyFrame);
        EXPECT_EQ(form.ItemCount(grid), 2);
    }
}

// The layouts' artwork is drawn at the screen's scale too: the loading window's bar, 153 x 16,
// fills 230 x 24 of its box.
TEST(Win32FormDpi, DrawsTheArtworkAtTheScreensScale) {
    Win32Form form(Text("about:blank"), {&platform::win32::PictureBox::Create, nullptr, nullptr});
    form.CreateWindow(app::LoadingWindowLayout(), {});
    const HWND box = form.ControlWindow({L, "图片框1"});
    ASSERT_NE(box, nullptr);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(box, &client);
    HDC shown = GetDC(box);
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    SIZE drawn{0, 0};  // up to the last column and row that differ from the background
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            if (GetPixel(shown, x, y) == background) continue;
            drawn.cx = std::max<LONG>(drawn.cx, x + 1);
            drawn.cy = std::max<LONG>(drawn.cy, y + 1);
        }
    }
    ReleaseDC(box, shown);
    EXPECT_NEAR(drawn.cx, 230, 1);
    EXPECT_NEAR(drawn.cy, 24, 1);
}

}  // namespace
}  // namespace plakaru::testing
