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

// EVENT_OBJECT_LIVEREGIONCHANGED (winuser.h declares it only for Windows 8 targets).
constexpr DWORD kLiveRegionChanged = 0x8019;

// What a screen reader's hook (SetWinEventHook, out of context: the events come as messages to
// the hooking thread) hears when the status line and the picture box change. Documented
// behaviour each row relies on:
//  - a live region is spoken when it raises EVENT_OBJECT_LIVEREGIONCHANGED (NotifyWinEvent),
//    wherever the focus is, as its name ("Win32: A screen reader isn't announcing an update to a
//    status string": LiveSetting annotated by IAccPropServices::SetHwndProp, then the event);
//  - EVENT_OBJECT_NAMECHANGE and EVENT_OBJECT_DESCRIPTIONCHANGE tell that the object's name or
//    description changed; a screen reader reads them for the object it is looking at (the focus).
// So the status line raises a name change and a live region change once the pass that changed it
// is over; the picture box's new description is a description change of the box, and is spoken
// by the status line's live region unless the box has the focus; another label raises nothing.
// (Wine's proxies do not answer with annotated values, so the status line's role, status bar,
// and its name, what it says, are not read back here.)
TEST_F(AccessibleNames, TheStatusLineSpeaksItsChangesAndThePicturesAsALiveRegion) {
    std::vector<std::pair<DWORD, HWND>> events;
    heard = &events;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, kLiveRegionChanged, nullptr, &Hear,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const HWND status = form.ControlWindow({kMainWindow, "标签15"});
    const HWND picture = form.ControlWindow({kMainWindow, "图片框1"});
    const HWND count = form.ControlWindow({kMainWindow, "标签_图片数量"});
    const struct Row {
        const char* what;
        const char* control;
        bool description;  // its description is set, not its text
        const char* focused;
        std::vector<std::pair<DWORD, HWND>> told;
    } rows[] = {
        {"the status line",
         "标签15",
         false,
         "按钮1",
         {{EVENT_OBJECT_NAMECHANGE, status}, {kLiveRegionChanged, status}}},
        {"another label", "标签_图片数量", false, "按钮1", {}},
        {"the picture's description",
         "图片框1",
         true,
         "按钮1",
         {{EVENT_OBJECT_DESCRIPTIONCHANGE, picture},
          {EVENT_OBJECT_NAMECHANGE, status},
          {kLiveRegionChanged, status}}},
        {"the focused picture's description",
         "图片框1",
         true,
         "图片框1",
         {{EVENT_OBJECT_DESCRIPTIONCHANGE, picture}}},
    };
    platform::win32::Win32EventLoop loop;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        form.SetFocus({kMainWindow, row.focused});
        loop.ProcessPendingEvents();
        events.clear();
        if (row.description) {
            form.SetDescription({kMainWindow, row.control}, Text("42"));
        } else {
            form.SetText({kMainWindow, row.control}, Text("42"));
        }
        // The hook's calls come as messages; a mark posted after them arrives after them.
        bool marked = false;
        PostMessageW(form.WindowHandle(kMainWindow), WM_NULL, 0, 0);
        for (int pass = 0; pass < 100 && !marked; ++pass) {
            loop.ProcessPendingEvents();
            MSG message;
            marked = PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) == FALSE;
        }
        std::vector<std::pair<DWORD, HWND>> told;
        for (const auto& event : events) {
            const bool ours = event.second == status || event.second == picture || event.second == count;
            if (ours && event.first != EVENT_OBJECT_LOCATIONCHANGE && event.first != EVENT_OBJECT_VALUECHANGE)
                told.push_back(event);
        }
        EXPECT_EQ(told, row.told);
    }
    UnhookWinEvent(hook);
    heard = nullptr;
}

}  // namespace
}  // namespace plakaru::testing
