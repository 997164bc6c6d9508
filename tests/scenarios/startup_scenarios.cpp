// The start-up sequence on the real form, event loop and message boxes of the test program's
// platform, with the boxes confirmed (or windows closed) by the test as a user would.

#include "startup_scenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/layouts.h"
#include "app/startup.h"
#include "fakes/fake_platform.h"

namespace plakaru::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;

class StartUpOnBackend : public ::testing::Test {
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
        backend->StartBeating([this] { Watch(); });
        const int status = app::RunProgram(ctx, handlers);
        backend->StopBeating();
        return status;
    }

    // On every beat: closes the window that is due, and for a new message box checks it is a
    // plain OK box, notes the moment, then lets the test act.
    void Watch() {
        if (closeSoon && Clock::now() >= closeAt) {
            const std::string_view window = *closeSoon;
            closeSoon.reset();
            backend->CloseWindow(window);
        }
        const auto box = backend->NewMessageBox();
        if (!box) return;
        EXPECT_TRUE(box->plainOk) << box->text;
        const std::string name = box->text == "初始完成-点击确认-开始同步所需数据" ? "first box"
                                 : box->text == "同步信息完成-马上进入"            ? "second box"
                                                                                   : box->text;
        Note(name);
        if (onBox && onBox(name)) return;
        backend->ConfirmMessageBox();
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
        const auto start = Clock::now();
        auto timer = events.CreateWaitableTimer();
        timer->Set(-static_cast<std::int64_t>(duration.count()) * 10000);
        while (events.WaitForTimerOrInput(*timer) == platform::WaitResult::Input)
            events.ProcessPendingEvents();
        if (events.Ending()) endedWait = std::max(endedWait, Clock::now() - start);
    }

    // Closes the window as its close box does, 50 ms from now (on the watcher's beat).
    void CloseSoon(std::string_view window) {
        closeSoon = window;
        closeAt = Clock::now() + 50ms;
    }

    std::unique_ptr<StartUpBackend> backend = MakeStartUpBackend();
    platform::Form& form = backend->Form();
    platform::EventLoop& events = backend->Events();
    platform::MessageBoxes& messages = backend->Messages();
    fakes::FakePlatform fakes;
    Context ctx{form,        events,      messages,       fakes.web,  fakes.pageDriver, fakes.moduleLoader,
                fakes.files, fakes.clock, fakes.settings, fakes.skin, fakes.fileDialogs};
    app::Handlers handlers;
    std::function<void()> duringCatalogue;
    std::function<void()> duringVersionCheck;
    std::function<bool(const std::string& box)> onBox;  // true: the test handled the box itself
    std::vector<std::string> trace;
    int catalogueLoads = 0;
    int previewTicks = 0;
    Clock::duration endedWait{};  // the longest wait the program's end cut short
    std::optional<std::string_view> closeSoon;
    Clock::time_point closeAt;
};

TEST_F(StartUpOnBackend, HandsOverOnceAndEndsWhenTheUserClosesMainWindow) {
    // The catalogue load outlasts the loading timer's period; the timer must not fire again.
    duringCatalogue = [this] { PumpFor(2500ms); };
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
    void (*arrange)(StartUpOnBackend& test);
    std::size_t notes;  // moments noted before the end
};

const EndingCase kEndings[] = {
    {"LoadingWindowClosedDuringTheFirstBox",
     [](StartUpOnBackend& t) {
         t.onBox = [&t](const std::string& box) {
             if (box == "first box") t.CloseSoon(L);
             return box == "first box";
         };
     },
     1},
    {"MainWindowClosedDuringAMessageBoxOfTheVersionCheck",
     [](StartUpOnBackend& t) {
         t.duringVersionCheck = [&t] { t.messages.Show(Text("expired"), Text("")); };
         t.onBox = [&t](const std::string& box) {
             if (box == "expired") t.CloseSoon(M);
             return box == "expired";
         };
     },
     5},
    {"MainWindowClosedDuringAWaitOfTheVersionCheck",
     [](StartUpOnBackend& t) {
         t.duringVersionCheck = [&t] {
             t.CloseSoon(M);
             t.PumpFor(60s);
         };
     },
     4},
};

class EndingRun : public StartUpOnBackend, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingRun, EndsWithStatusZero) {
    GetParam().arrange(*this);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(form.WindowExists(M));
    EXPECT_FALSE(form.WindowExists(L));
    EXPECT_EQ(trace.size(), GetParam().notes) << ::testing::PrintToString(trace);
    // A wait returns as soon as the program ends, not after its minute.
    EXPECT_LT(endedWait, 10s);
    EXPECT_EQ(fakes.moduleLoader.calls.back(), "Unload");
}

INSTANTIATE_TEST_SUITE_P(NestedEnding, EndingRun, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.what; });

}  // namespace
}  // namespace plakaru::testing
