// Browser windows never take the keyboard focus or the activation from the user's window: the
// hidden pages' host windows and the main window's browser host, with every window inside them.
//
// A page stand-in: Wine has no HTML engine, so no page ever loads here. What a page does when
// it focuses one of its fields, as it loads or later from a timer of its own, comes down to the
// control calling SetFocus on one of its windows inside our host window; the stand-in does
// that, and SetActiveWindow, from the message loop after the page was opened, on the real host
// windows with the real control in them.
//
// Documented behaviour relied on:
// - SetFocus activates the top-level window of the window it gives the focus to;
// - a WH_CBT hook is asked before a window gains the focus (HCBT_SETFOCUS) or the activation
//   (HCBT_ACTIVATE), with that window in wParam; a non-zero answer prevents the operation.

#include "backends/win32/focus_refusal.h"

// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
// clang-format on

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "backends/win32/browser_host.h"
#include "backends/win32/win32_hidden_pages.h"
#include "test_window.h"

namespace plakaru::platform::win32 {
namespace {

using tests::PumpMessages;
using tests::ThreadWindows;

// The action a thread timer runs next (RunFromTheLoop).
const std::function<void()>* pendingAction = nullptr;

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (pendingAction != nullptr) (*pendingAction)();
    pendingAction = nullptr;
}

// Runs `action` from the message loop, as a page's timer runs, and waits until it has run.
void RunFromTheLoop(const std::function<void()>& action) {
    pendingAction = &action;
    ASSERT_NE(SetTimer(nullptr, 0, 1, &RunPendingAction), 0U);
    const ULONGLONG until = GetTickCount64() + 5000;
    while (pendingAction != nullptr && GetTickCount64() < until) {
        PumpMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    ASSERT_EQ(pendingAction, nullptr) << "the timer never fired";
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A window made inside `parent`, destroyed with it.
HWND ChildOf(HWND parent) {
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

class SilentObserver final : public HiddenPageObserver {
public:
    void PageLoaded(bool) override {}
    void RendererGone() override {}
    void ImageAddressChanged() override {}
};

class BrowserFocus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

TEST_F(BrowserFocus, BrowserWindowsNeverTakeTheFocusOrTheActivationFromTheUsersWindow) {
    // The user's window, shown and active, with the focus in its edit box; and another window
    // of the user's, which may take both.
    tests::TestWindow user;
    tests::TestWindow other;
    const HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 24,
                                      user.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    const HWND otherEdit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200,
                                           24, other.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(otherEdit, nullptr);

    // The main window's browser: a host, as the form makes it, inside a shown window, hidden
    // as the layout has it.
    tests::TestWindow main;
    auto mainBrowser = BrowserHost::Create(main.Get(), RECT{0, 0, 400, 300}, [](auto...) {});
    ASSERT_NE(mainBrowser, nullptr);
    const HWND mainHost = mainBrowser->Window();
    ShowWindow(mainHost, SW_HIDE);

    // A hidden page, made on the real control although no page will load in it.
    const std::set<HWND> before = ThreadWindows();
    Win32HiddenBrowsers browsers(true);
    SilentObserver observer;
    auto page = browsers.MakePage(observer);
    ASSERT_NE(page, nullptr);
    HWND pageWindow = nullptr;
    for (const HWND window : ThreadWindows()) {
        if (!before.contains(window) && ClassOf(window) == L"Plakaru.HiddenPage") pageWindow = window;
    }
    ASSERT_NE(pageWindow, nullptr);
    const HWND pageHost = FindWindowExW(pageWindow, nullptr, L"PlakaruBrowserHost", nullptr);
    ASSERT_NE(pageHost, nullptr);
    page->Open(Text("http://127.0.0.1:9/focuses-a-field.html"));

    // Windows inside the hosts, where the control's own windows lie: the window the control
    // made in the page's host, and a window of the stand-in's in each host.
    const HWND controlWindow = FindWindowExW(pageHost, nullptr, nullptr, nullptr);
    ASSERT_NE(controlWindow, nullptr);
    const HWND inPageHost = ChildOf(pageHost);
    const HWND inMainHost = ChildOf(mainHost);
    ASSERT_NE(inPageHost, nullptr);
    ASSERT_NE(inMainHost, nullptr);

    ShowWindow(other.Get(), SW_SHOWNA);
    ShowWindow(main.Get(), SW_SHOWNA);
    ShowWindow(user.Get(), SW_SHOW);
    const struct {
        const char* what;
        std::function<void()> act;
        bool refused;
    } rows[] = {
        {"SetFocus on the hidden page's host window", [&] { SetFocus(pageHost); }, true},
        {"SetFocus on a window inside the hidden page's host", [&] { SetFocus(inPageHost); }, true},
        {"SetFocus on the control's own window in the hidden page's host", [&] { SetFocus(controlWindow); },
         true},
        {"SetFocus on the hidden page's window", [&] { SetFocus(pageWindow); }, true},
        {"SetActiveWindow on the hidden page's window", [&] { SetActiveWindow(pageWindow); }, true},
        {"SetFocus on the main window's browser host", [&] { SetFocus(mainHost); }, true},
        {"SetFocus on a window inside the main window's browser host", [&] { SetFocus(inMainHost); }, true},
        // The refusal is the browsers' alone: the user's other window takes both.
        {"SetFocus on the edit box of the user's other window", [&] { SetFocus(otherEdit); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetActiveWindow(user.Get());
        SetFocus(edit);
        ASSERT_EQ(GetActiveWindow(), user.Get());
        ASSERT_EQ(GetFocus(), edit);
        RunFromTheLoop(row.act);
        if (row.refused) {
            EXPECT_EQ(GetActiveWindow(), user.Get());
            EXPECT_EQ(GetFocus(), edit);
        } else {
            EXPECT_EQ(GetActiveWindow(), other.Get());
            EXPECT_EQ(GetFocus(), otherEdit);
        }
    }
}

}  // namespace
}  // namespace plakaru::platform::win32
