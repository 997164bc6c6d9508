// The message boxes on the system's own box: texts and title as given, the owner, pressing OK,
// and the end of the program ending every box at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui_test_support.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_message_boxes.h"

namespace plakaru::testing {
namespace {

using platform::win32::GbkToWide;
using SteadyClock = std::chrono::steady_clock;

// What a box showed, found as a visible top-level window of this thread with an OK button.
struct SeenBox {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring title;
    std::vector<std::wstring> texts;  // of its visible children
    bool icon = false;                // a visible icon control showing an icon among them
};

BOOL CALLBACK CollectChild(HWND child, LPARAM seen) {
    auto* box = reinterpret_cast<SeenBox*>(seen);
    if (!IsWindowVisible(child)) return TRUE;
    box->texts.push_back(ShownText(child));
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (std::wstring(name) == L"Static" && (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
        box->icon = true;
    return TRUE;
}

BOOL CALLBACK FindBoxWindow(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || GetDlgItem(window, IDOK) == nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

SeenBox FindBox() {
    SeenBox box;
    EnumThreadWindows(GetCurrentThreadId(), &FindBoxWindow, reinterpret_cast<LPARAM>(&box.window));
    if (box.window == nullptr) return box;
    box.owner = GetWindow(box.window, GW_OWNER);
    box.title = ShownText(box.window);
    EnumChildWindows(box.window, &CollectChild, reinterpret_cast<LPARAM>(&box));
    return box;
}

void PressOk(HWND box) {
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class Win32MessageBoxesTest : public ::testing::Test {
protected:
    // Seconds a call took.
    template <typename Action>
    static double Timed(Action action) {
        const auto start = SteadyClock::now();
        action();
        return std::chrono::duration<double>(SteadyClock::now() - start).count();
    }

    platform::win32::Win32EventLoop events;
    platform::win32::Win32MessageBoxes boxes{events};
};

// The box shows the text and the title as their Unicode form, has no icon, and returns once
// OK is pressed.
TEST_F(Win32MessageBoxesTest, ShowsTextAndTitleAndReturnsOnOk) {
    const struct {
        Text text;
        Text title;
    } cases[] = {
        {Gbk("初始完成-点击确认-开始同步所需数据"), Text("")},
        {Gbk("官方已发布新版本1.1\r\n请下载"), Gbk("Tarvix网络")},
        {Text("\xA2\xE3 euro"), Text("plain")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.str());
        SeenBox seen;
        OneShot press(50, [&] {
            seen = FindBox();
            if (seen.window != nullptr) PressOk(seen.window);
        });
        boxes.Show(c.text, c.title);
        ASSERT_NE(seen.window, nullptr);
        EXPECT_EQ(seen.title, GbkToWide(c.title.view()));
        EXPECT_TRUE(Contains(seen.texts, GbkToWide(c.text.view())));
        EXPECT_FALSE(seen.icon);
        EXPECT_FALSE(IsWindow(seen.window));
    }
}

// A box is owned by our active window while that window is shown.
TEST_F(Win32MessageBoxesTest, OwnedByTheActiveWindow) {
    HWND window = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SetActiveWindow(window);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
    SeenBox seen;
    OneShot press(50, [&] {
        seen = FindBox();
        if (seen.window != nullptr) PressOk(seen.window);
    });
    boxes.Show(Text("owned"), Text(""));
    EXPECT_EQ(seen.owner, window);
    DestroyWindow(window);
}

// Quit from a handler running inside a box (here inside a second box shown from within the
// first) ends every box at once; a box asked for afterwards is not shown.
TEST_F(Win32MessageBoxesTest, EndingClosesEveryBoxAtOnce) {
    std::vector<std::string> order;
    bool pressedByHand = false;
    OneShot inner(50, [&] {
        OneShot quit(50, [&] {
            order.emplace_back(FindBox().window != nullptr ? "inner box shown" : "no inner box");
            events.Quit(0);
        });
        // Only when ending did not close the boxes: the test then fails instead of hanging.
        OneShot rescue(20'000, [&] {
            pressedByHand = true;
            for (SeenBox box = FindBox(); box.window != nullptr; box = FindBox()) PressOk(box.window);
        });
        boxes.Show(Text("inner"), Text(""));
        order.emplace_back("inner returned");
    });
    const double took = Timed([&] { boxes.Show(Text("outer"), Text("")); });
    order.emplace_back("outer returned");
    EXPECT_EQ(order, (std::vector<std::string>{"inner box shown", "inner returned", "outer returned"}));
    EXPECT_FALSE(pressedByHand);
    EXPECT_LT(took, 10.0);  // at once, rather than after the rescue
    EXPECT_TRUE(events.Ending());

    bool shown = false;
    OneShot look(50, [&] {
        const SeenBox box = FindBox();
        shown = box.window != nullptr;
        if (shown) PressOk(box.window);
    });
    boxes.Show(Text("too late"), Text(""));
    EXPECT_FALSE(shown);
}

// Quit from another thread ends a box that nothing else would end.
TEST_F(Win32MessageBoxesTest, QuitFromAnotherThreadEndsTheBox) {
    bool pressedByHand = false;
    OneShot rescue(20'000, [&] {
        pressedByHand = true;
        if (HWND box = FindBox().window) PressOk(box);
    });
    bool shown = false;
    OneShot look(50, [&] {
        shown = FindBox().window != nullptr;
        std::thread([this] { events.Quit(0); }).detach();
    });
    const double took = Timed([&] { boxes.Show(Text("waiting"), Text("")); });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(pressedByHand);
    EXPECT_LT(took, 10.0);
    EXPECT_EQ(events.Run(), 0);
}

// The box's text shows whole, underscores and descenders included: the text control is at
// least as high as DrawText (DT_CALCRECT, with the control's font and width, as a static control
// of that style draws it) says the text needs, and as a character cell (tmAscent + tmDescent,
// GetTextMetrics) for each of its lines.
BOOL CALLBACK FindTextControl(HWND child, LPARAM found) {
    if (ShownText(child) != L"g_jpqy\r\nuser_id") return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

TEST_F(Win32MessageBoxesTest, TheTextShowsWholeWithItsDescent) {
    LONG needed = -1;
    LONG cells = -1;
    LONG height = -1;
    OneShot look(50, [&] {
        const SeenBox seen = FindBox();
        if (seen.window == nullptr) return;
        HWND text = nullptr;
        EnumChildWindows(seen.window, &FindTextControl, reinterpret_cast<LPARAM>(&text));
        if (text != nullptr) {
            RECT client{};
            GetClientRect(text, &client);
            height = client.bottom - client.top;
            HDC dc = GetDC(text);
            const HGDIOBJ before =
                SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
            RECT area{0, 0, client.right, 0};
            DrawTextW(dc, L"g_jpqy\r\nuser_id", -1, &area,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            needed = area.bottom - area.top;
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            cells = 2 * (metrics.tmAscent + metrics.tmDescent);
            SelectObject(dc, before);
            ReleaseDC(text, dc);
        }
        PressOk(seen.window);
    });
    boxes.Show(Text("g_jpqy\r\nuser_id"), Text("title"));
    ASSERT_GT(height, 0) << "no text control showed the text";
    EXPECT_GE(height, needed);
    EXPECT_GE(height, cells);
}

}  // namespace
}  // namespace plakaru::testing
