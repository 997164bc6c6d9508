// The start-up sequence on the real Qt form, event loop and message boxes, with the boxes
// confirmed (or windows closed) by the test as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/layouts.h"
#include "app/startup.h"
#include "fakes/fake_platform.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_message_boxes.h"
#include "qt_test_support.h"

namespace plakaru::testing {
namespace {

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;

class StartUpQt : public ::testing::Test {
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
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [this] { Watch(); });
    }

    int Run() {
        watcher.start();
        const int status = app::RunProgram(ctx, handlers);
        watcher.stop();
        return status;
    }

    // A new message box: check it is a plain OK box, note the moment, then let the test act.
    void Watch() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == lastBox) return;
        lastBox = box;
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->buttons().size(), 1);
        const QString text = box->text();
        const std::string name = text == Q("初始完成-点击确认-开始同步所需数据") ? "first box"
                                 : text == Q("同步信息完成-马上进入")            ? "second box"
                                                                                 : text.toStdString();
        Note(name);
        if (onBox && onBox(name)) return;
        box->button(QMessageBox::Ok)->click();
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
        QElapsedTimer elapsed;
        elapsed.start();
        auto timer = events.CreateWaitableTimer();
        timer->Set(-static_cast<std::int64_t>(duration.count()) * 10000);
        while (events.WaitForTimerOrInput(*timer) == platform::WaitResult::Input)
            events.ProcessPendingEvents();
        if (events.Ending()) endedWaitMs = std::max(endedWaitMs, elapsed.elapsed());
    }

    void CloseSoon(std::string_view window) {
        QTimer::singleShot(50, [this, window] {
            if (QWidget* top = form.WindowWidget(window)) top->close();
        });
    }

    fakes::FakePlatform fakes;
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtEventLoop events;
    platform::qt::QtMessageBoxes messages{events};
    platform::qt::QtForm form{browsers, Text("about:blank")};
    Context ctx{form,        events,      messages,       fakes.web, fakes.pageDriver, fakes.moduleLoader,
                fakes.files, fakes.clock, fakes.settings, fakes.skin, fakes.fileDialogs};
    app::Handlers handlers;
    std::function<void()> duringCatalogue;
    std::function<void()> duringVersionCheck;
    std::function<bool(const std::string& box)> onBox;  // true: the test handled the box itself
    std::vector<std::string> trace;
    int catalogueLoads = 0;
    int previewTicks = 0;
    qint64 endedWaitMs = 0;  // the longest wait the program's end cut short
    QTimer watcher;
    QPointer<QMessageBox> lastBox;
};

TEST_F(StartUpQt, HandsOverOnceAndEndsWhenTheUserClosesMainWindow) {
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
    void (*arrange)(StartUpQt& test);
    std::size_t notes;  // moments noted before the end
};

class EndingRun : public StartUpQt, public ::testing::WithParamInterface<EndingCase> {};

const EndingCase kEndings[] = {
    {"LoadingWindowClosedDuringTheFirstBox",
     [](StartUpQt& t) {
         t.onBox = [&t](const std::string& box) {
             if (box == "first box") t.CloseSoon(L);
             return box == "first box";
         };
     },
     1},
    {"MainWindowClosedDuringAMessageBoxOfTheVersionCheck",
     [](StartUpQt& t) {
         t.duringVersionCheck = [&t] { t.messages.Show(Text("expired"), Text("")); };
         t.onBox = [&t](const std::string& box) {
             if (box == "expired") t.CloseSoon(M);
             return box == "expired";
         };
     },
     5},
    {"MainWindowClosedDuringAWaitOfTheVersionCheck",
     [](StartUpQt& t) {
         t.duringVersionCheck = [&t] {
             t.CloseSoon(M);
             t.PumpFor(std::chrono::seconds(60));
         };
     },
     4},
};

TEST_P(EndingRun, EndsWithStatusZero) {
    GetParam().arrange(*this);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(form.WindowExists(M));
    EXPECT_EQ(trace.size(), GetParam().notes) << ::testing::PrintToString(trace);
    // A wait returns as soon as the program ends, not after its minute.
    EXPECT_LT(endedWaitMs, 10'000);
    EXPECT_EQ(fakes.moduleLoader.calls.back(), "Unload");
}

INSTANTIATE_TEST_SUITE_P(NestedEnding, EndingRun, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.what; });

}  // namespace
}  // namespace plakaru::testing
