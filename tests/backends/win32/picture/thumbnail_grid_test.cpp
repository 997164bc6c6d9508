// The thumbnail grid on the real list view under Wine: entries with their titles and notes, a
// picture scaled into the thumbnail size (bytes that are no picture keep the empty frame), the
// current entry, and activation by Enter through the windows' message loop. Documented
// behaviour relied on: a list view sends LVN_ITEMACTIVATE (as WM_NOTIFY, to its parent) when
// the user activates an item, and the activated items are the selected ones (LVM_GETNEXTITEM
// with LVNI_SELECTED); IsDialogMessage asks the focused control with WM_GETDLGCODE whether it
// wants a key, and turns an Enter that no control wants into the window's default command.

#include "backends/win32/thumbnail_grid.h"

#include <gtest/gtest.h>

#include "backends/win32/windows_api.h"

#include <commctrl.h>
#include <objidl.h>
#include <propidl.h>
// (GDI+ needs the COM and property declarations before it.)
#include <gdiplus.h>

#include <string>

#include "backends/win32/picture_box.h"
#include "backends/win32/win32_event_loop.h"
#include "test_pictures.h"

namespace plakaru::platform::win32 {
namespace {

using namespace plakaru::tests;

constexpr SIZE kThumbnail{124, 140};

HWND CreateTopWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 820, 640, nullptr,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// The colour at the middle of an entry's image, drawn from the list's image list.
COLORREF MiddleOfImage(HWND list, int item) {
    LVITEMW asked{};
    asked.mask = LVIF_IMAGE;
    asked.iItem = item;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&asked));
    HIMAGELIST images = ListView_GetImageList(list, LVSIL_NORMAL);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, kThumbnail.cx, kThumbnail.cy);
    HGDIOBJ old = ::SelectObject(memory, canvas);
    ::ImageList_Draw(images, asked.iImage, memory, 0, 0, ILD_NORMAL);
    const COLORREF middle = ::GetPixel(memory, kThumbnail.cx / 2, kThumbnail.cy / 2);
    ::SelectObject(memory, old);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return middle;
}

std::wstring ItemText(HWND list, int item) {
    wchar_t text[200] = {};
    LVITEMW asked{};
    asked.iSubItem = 0;
    asked.pszText = text;
    asked.cchTextMax = 200;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&asked));
    return text;
}

TEST(ThumbnailGrid, ShowsEntriesScalesPicturesAndReportsTheActivatedOne) {
    GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Started());
    HWND top = CreateTopWindow();
    ASSERT_NE(top, nullptr);
    auto grid = ThumbnailGrid::Create(top, RECT{0, 0, 800, 548}, 7, kThumbnail);
    ASSERT_NE(grid, nullptr);
    HWND list = ::FindWindowExW(grid->Window(), nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    const COLORREF emptyFrame = RGB(236, 236, 236);

    const struct {
        const wchar_t* title;
        Bytes picture;
        const wchar_t* note;
        std::wstring shown;
        bool drawn;  // the picture shows in the middle of the thumbnail
    } rows[] = {
        {L"白卡", Bytes(PhotoJpeg()), L"", L"白卡", true},
        {L"红板", Bytes(), L"网页没有打开", L"红板\r\n网页没有打开", false},
        {L"黑板", Bytes(std::string("<html>404</html>")), L"", L"黑板", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.title)));
        const int index = grid->Add(row.title);
        grid->Set(index, row.picture, row.note);
        EXPECT_EQ(ItemText(list, index), row.shown);
        EXPECT_EQ(MiddleOfImage(list, index) != emptyFrame, row.drawn);
    }
    EXPECT_EQ(grid->Count(), 3);

    // Enter pressed on the focused list, as the program's windows get it: through the message
    // loop, which passes the keys of a window so marked through the dialog navigation.
    ::SetPropW(top, kDialogKeysMark, reinterpret_cast<HANDLE>(1));
    Win32EventLoop events;
    int activated = 0;
    grid->OnActivated([&activated] { ++activated; });
    grid->SetCurrent(1);
    EXPECT_EQ(grid->Current(), 1);
    EXPECT_EQ(activated, 0);
    ::SetFocus(list);
    ASSERT_EQ(::GetFocus(), list);
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(::GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
    events.ProcessPendingEvents();
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(grid->Current(), 1);
    EXPECT_EQ(::GetFocus(), list);

    grid.reset();
    ::RemovePropW(top, kDialogKeysMark);
    ::DestroyWindow(top);
}

}  // namespace
}  // namespace plakaru::platform::win32
