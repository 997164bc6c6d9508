// The start-up sequence on the real Windows form, message loop and message boxes, with the
// network and the page faked: the boxes are confirmed (or windows closed) by the test as a
// user would, from a thread timer that runs inside whatever message loop is running.

#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/layouts.h"
#include "fakes/fake_platform.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_form.h"
#include "platform/win32/win32_message_boxes.h"
#include "platform/win32/windows_api.h"
#include "win32_program_parts.h"
#include "window_user.h"

namespace plakaru::testing {
namespace {

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;

class StartUpWin32;
StartUpWin32* running = nullptr;  // the test whose watcher runs

void CALLBACK WatchRunningTest(HWND, UINT, UINT_PTR, DWORD);

BOOL CALLBACK FindMessageBox(HWND window, LPARAM result) {
    if (!IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

class StartUpWin32 : public ::testing::Test, public Win32ProgramParts {
public:  // the table of endings arranges runs through these
    void SetUp() override {
        handlers.loadCatalogue = [this] {
            ++catalogueLoads;
            Note("LoadCatalogue");
            if (duringCatalogue) duringCatalogue();
        };
        handlers.checkVersion = [this] {
            Note("CheckVersion");
            if (duringVersionCheck) duringVersionCheck();
        };
        handlers.previewTimerTick = [this] { ++previewTicks; };
    }

    int Run() {
        running = this;
        const UINT_PTR watcher = SetTimer(nullptr, 0, 20, &WatchRunningTest);
        const int status = app::RunProgram(ctx, handlers);
        KillTimer(nullptr, watcher);
        running = nullptr;
        return status;
    }

    // A message box of this thread that the test has not seen yet.
    static HWND OpenBox() {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // A new message box: check it is a plain OK box, note the moment, then let the test act.
    void Watch() {
        if (closeSoon && GetTickCount64() >= closeAt) {
            const std::string_view window = *closeSoon;
            closeSoon.reset();
            if (HWND top = form.WindowHandle(window)) PostMessageW(top, WM_CLOSE, 0, 0);
        }
        const HWND box = OpenBox();
        if (box == nullptr || box == lastBox) return;
        lastBox = box;
        EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
        EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
        const HWND textControl = GetDlgItem(box, 0xFFFF);
        const std::string text = textControl ? TextOf(textControl) : "";
        const std::string name = text == "初始完成-点击确认-开始同步所需数据" ? "first box"
                                 : text == "同步信息完成-马上进入"            ? "second box"
                                                                              : text;
        Note(name);
        if (onBox && onBox(name)) return;
        PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }

    void Note(const std::string& what) {
        const std::string main = !form.WindowExists(M)     ? "gone"
                                 : form.IsVisible({M, {}}) ? "visible"
                                                           : "hidden";
        const std::string loading = !form.WindowExists(L)     ? "gone"
                                    : form.IsVisible({L, {}}) ? "visible"
                                                              : "hidden";
        trace.push_back(what + " | main " + main + " " + std::to_string(form.TimerPeriod({M, app::kTimer})) +
                        " | loading " + loading + " " + std::to_string(form.TimerPeriod({L, app::kTimer})));
    }

    // A message-aware wait, as the picture layer makes them. Notes how long it took when the
    // program ended during it.
    void PumpFor(std::chrono::milliseconds duration) {
        const ULONGLONG start = GetTickCount64();
        auto timer = events.CreateWaitableTimer();
        timer->Set(-static_cast<std::int64_t>(duration.count()) * 10000);
        while (events.WaitForTimerOrInput(*timer) == platform::WaitResult::Input)
            events.ProcessPendingEvents();
        if (events.Ending()) endedWaitMs = std::max(endedWaitMs, GetTickCount64() - start);
    }

    // Closes the window as its close box does, 50 ms from now (on the watcher's beat).
    void CloseSoon(std::string_view window) {
        closeSoon = window;
        closeAt = GetTickCount64() + 50;
    }

    std::function<void()> duringCatalogue;
    std::function<void()> duringVersionCheck;
    std::function<bool(const std::string& box)> onBox;  // true: the test handled the box itself
    std::vector<std::string> trace;
    int catalogueLoads = 0;
    int previewTicks = 0;
    ULONGLONG endedWaitMs = 0;  // the longest wait the program's end cut short
    std::optional<std::string_view> closeSoon;
    ULONGLONG closeAt = 0;
    HWND lastBox = nullptr;
};

void CALLBACK WatchRunningTest(HWND, UINT, UINT_PTR, DWORD) {
    running->Watch();
}

TEST_F(StartUpWin32, HandsOverOnceAndEndsWhenTheUserClosesMainWindow) {
    // The catalogue load outlasts the loading timer's period; the timer must not fire again.
    duringCatalogue = [this] { PumpFor(std::chrono::milliseconds(2500)); };
    duringVersionCheck = [this] { CloseSoon(M); };
    EXPECT_EQ(Run(), 0);

    const std::vector<std::string> expected = {
        "first box | main hidden 0 | loading visible 0",
        "LoadCatalogue | main hidden 500 | loading visible 0",
        "second box | main hidden 500 | loading visible 0",
        "CheckVersion | main visible 500 | loading gone 0",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(catalogueLoads, 1);
    EXPECT_GT(previewTicks, 0);  // 时钟1 ticks while MainWindow is hidden and a handler waits
    EXPECT_FALSE(form.WindowExists(L));
    EXPECT_FALSE(form.WindowExists(M));
    EXPECT_EQ(fakes.moduleLoader.calls.back(), "Unload");
}

// However deep the program is nested when a window goes, the loop ends with status 0.
struct EndingCase {
    const char* what;
    void (*arrange)(StartUpWin32& test);
    std::size_t notes;  // moments noted before the end
};

const EndingCase kEndings[] = {
    {"LoadingWindowClosedDuringTheFirstBox",
     [](StartUpWin32& t) {
         t.onBox = [&t](const std::string& box) {
             if (box == "first box") t.CloseSoon(L);
             return box == "first box";
         };
     },
     1},
    {"MainWindowClosedDuringAMessageBoxOfTheVersionCheck",
     [](StartUpWin32& t) {
         t.duringVersionCheck = [&t] { t.messages.Show(Text("expired"), Text("")); };
         t.onBox = [&t](const std::string& box) {
             if (box == "expired") t.CloseSoon(M);
             return box == "expired";
         };
     },
     5},
    {"MainWindowClosedDuringAWaitOfTheVersionCheck",
     [](StartUpWin32& t) {
         t.duringVersionCheck = [&t] {
             t.CloseSoon(M);
             t.PumpFor(std::chrono::seconds(60));
         };
     },
     4},
};

class EndingRun : public StartUpWin32, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingRun, EndsWithStatusZero) {
    GetParam().arrange(*this);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(form.WindowExists(M));
    EXPECT_FALSE(form.WindowExists(L));
    EXPECT_EQ(trace.size(), GetParam().notes) << ::testing::PrintToString(trace);
    // A wait returns as soon as the program ends, not after its minute.
    EXPECT_LT(endedWaitMs, 10'000U);
    EXPECT_EQ(fakes.moduleLoader.calls.back(), "Unload");
}

INSTANTIATE_TEST_SUITE_P(NestedEnding, EndingRun, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.what; });

}  // namespace
}  // namespace plakaru::testing
