// What the system's accessibility layer (MSAA: AccessibleObjectFromWindow and the proxies of
// oleacc) tells a screen reader about the main window's controls, as Windows documents it and
// as far as Wine's oleacc implements it.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <oleacc.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/layouts.h"
#include "platform/context.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/com_ptr.h"
#include "backends/win32/picture_box.h"
#include "backends/win32/thumbnail_grid.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_form.h"

namespace plakaru::testing {
namespace {

using platform::win32::ComPtr;
using platform::win32::Win32Form;

// The client object of a control's window, as a screen reader gets it.
ComPtr<IAccessible> ClientObject(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))))
        return {};
    return ComPtr<IAccessible>::Adopt(object);
}

std::string Utf8(const BSTR text) {
    return text == nullptr ? std::string()
                           : platform::win32::WideToUtf8(std::wstring(text, SysStringLen(text)));
}

struct Told {
    std::string name;
    long role = 0;
};

Told ToldAbout(HWND window) {
    Told told;
    const ComPtr<IAccessible> object = ClientObject(window);
    if (!object) return told;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK) told.name = Utf8(name);
    SysFreeString(name);
    VARIANT role{};
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) told.role = role.lVal;
    return told;
}

class AccessibleNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com));
        ASSERT_TRUE(gdiplus.Started());
        form.CreateWindow(app::MainWindowLayout(), {});
        form.SetVisible({kMainWindow, {}}, true);
    }
    void TearDown() override {
        form.DestroyWindow(kMainWindow);
        if (SUCCEEDED(com)) CoUninitialize();
    }

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    platform::win32::GdiplusSession gdiplus;
    Win32Form form{Text("about:blank"),
                   {.pictureBox = platform::win32::PictureBox::Create,
                    .browser = platform::win32::BrowserHost::Create,
                    .thumbnailGrid = platform::win32::ThumbnailGrid::Create}};
};

TEST_F(AccessibleNames, EditBoxesHaveTheirLabelsNamesAndThePictureItsOwn) {
    // Documented behaviour each row relies on ("Providing the Name Property", MSAA):
    //  - a standard edit box has no text of its own to be named by: oleacc looks for its label
    //    with GetWindow(GW_HWNDPREV), stopping at a static control (or at a WS_GROUP |
    //    WS_TABSTOP window), so the form puts each label just before its edit box in the
    //    z-order. The name is the label's text as it shows, colon included.
    //  - a window of a class oleacc does not know (the picture box) gets the default client
    //    proxy, named by its window text (WM_GETTEXT), which the form sets to the row's name.
    //  - a push button is named by its caption. Wine's proxy gives it the client role, so its
    //    role is not asked (0).
    const struct Row {
        const char* control;
        const char* name;
        long role;  // 0: not asked
    } rows[] = {
        {"编辑框1", "文字一：", ROLE_SYSTEM_TEXT},
        {"编辑框2", "文字二：", ROLE_SYSTEM_TEXT},
        {"编辑框3", "文字三：", ROLE_SYSTEM_TEXT},
        {"编辑框4", "文字四：", ROLE_SYSTEM_TEXT},
        {"编辑框_公告", "官方软件公告：", ROLE_SYSTEM_TEXT},
        {"编辑框_更新内容", "更新内容：↓", ROLE_SYSTEM_TEXT},
        {"图片框1", "图片", ROLE_SYSTEM_CLIENT},
        {"按钮1", "生成", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        const HWND window = form.ControlWindow({kMainWindow, row.control});
        ASSERT_NE(window, nullptr);
        const Told told = ToldAbout(window);
        EXPECT_EQ(told.name, row.name);
        if (row.role != 0) {
            EXPECT_EQ(told.role, row.role);
        }
    }
}

// Esc, through the message loop's dialog navigation (IsDialogMessage turns it into the
// window's IDCANCEL command), closes the gallery as 关闭 does, and leaves the main window be.
TEST_F(AccessibleNames, EscClosesTheGalleryOnly) {
    bool galleryGone = false;
    form.CreateWindow(app::GalleryWindowLayout(),
                      {{"", platform::EventKind::Destroyed, [&] { galleryGone = true; }}});
    const platform::ControlRef grid{app::kGalleryWindow, app::kGalleryGrid};
    form.AddThumbnail(grid, Text("one"));
    const struct Row {
        std::string_view window;
        std::string_view focused;
        bool closes;
    } rows[] = {
        {kMainWindow, "编辑框1", false},
        {app::kGalleryWindow, app::kGalleryGrid, true},
    };
    platform::win32::Win32EventLoop events;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.window));
        form.SetVisible({row.window, {}}, true);
        form.SetFocus({row.window, row.focused});
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr);
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        events.ProcessPendingEvents();
        EXPECT_EQ(form.WindowExists(row.window), !row.closes);
    }
    EXPECT_TRUE(galleryGone);
}

// Accessibility events of this process, as a screen reader's hook receives them.
std::vector<std::pair<DWORD, HWND>>* heard = nullptr;
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (heard != nullptr && object == OBJID_CLIENT && child == CHILDID_SELF)
        heard->emplace_back(event, window);
}

// A new text of the status line is sent as a name change of its window (NotifyWinEvent
// EVENT_OBJECT_NAMECHANGE), and the picture box's new description as a description change
// (EVENT_OBJECT_DESCRIPTIONCHANGE), which a hook set with SetWinEventHook receives; another
// label's new text is not announced.
TEST_F(AccessibleNames, TheStatusLineAndThePicturesDescriptionAreAnnouncedAsTheyChange) {
    std::vector<std::pair<DWORD, HWND>> events;
    heard = &events;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                                         &Hear, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const struct Row {
        const char* control;
        bool description;  // its description is set, not its text
        bool announced;
    } rows[] = {{"标签15", false, true}, {"标签_图片数量", false, false}, {"图片框1", true, true}};
    platform::win32::Win32EventLoop loop;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        events.clear();
        const HWND control = form.ControlWindow({kMainWindow, row.control});
        if (row.description) {
            form.SetDescription({kMainWindow, row.control}, Text("42"));
        } else {
            form.SetText({kMainWindow, row.control}, Text("42"));
        }
        // The hook's call comes as a message; a mark posted after it arrives after it.
        bool marked = false;
        PostMessageW(form.WindowHandle(kMainWindow), WM_NULL, 0, 0);
        for (int pass = 0; pass < 100 && !marked; ++pass) {
            loop.ProcessPendingEvents();
            MSG message;
            marked = PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) == FALSE;
        }
        const DWORD change = row.description ? EVENT_OBJECT_DESCRIPTIONCHANGE : EVENT_OBJECT_NAMECHANGE;
        const bool told =
            std::find(events.begin(), events.end(), std::make_pair(change, control)) != events.end();
        EXPECT_EQ(told, row.announced);
    }
    UnhookWinEvent(hook);
    heard = nullptr;
}

}  // namespace
}  // namespace plakaru::testing
