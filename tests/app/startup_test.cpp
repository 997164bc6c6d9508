// The start-up order, the loading hand-off and the ways the run ends, on the recording fakes.

#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/layouts.h"
#include "fakes/fake_platform.h"
#include "text/system_texts.h"

namespace plakaru::app {
namespace {

using platform::EventKind;

// One call of the skin export. The pointers are stored as received, so a test can compare
// addresses as well as contents.
struct AttachCall {
    const unsigned char* data;
    int length;
    const char* name;
    int options[3];
};

std::vector<AttachCall>& AttachCalls() {
    static std::vector<AttachCall> calls;  // the export is a plain function pointer: no closure
    return calls;
}

// Takes the place of the skin export. Its address travels as an integer, so the compiler cannot
// check the call: the parameters must match the function type the program calls it through.
int RecordAttach(const unsigned char* data, int length, const char* name, int a, int b, int c) {
    AttachCalls().push_back({data, length, name, {a, b, c}});
    return 1;
}

// Runs the whole program on fakes. The loader, the two default handlers and the message boxes all
// report to Note, so `trace` shows the order of the steps together with the windows' state at each
// one.
class StartUp : public ::testing::Test {
protected:
    // A loader that notes the window state at the moment the skin export is looked up.
    class TracingLoader : public fakes::FakeModuleLoader {
    public:
        explicit TracingLoader(StartUp& test) : test_(test) {}
        [[nodiscard]] std::uintptr_t GetExport(const Text& name) const override {
            test_.Note("GetExport " + name.str());
            return FakeModuleLoader::GetExport(name);
        }

    private:
        StartUp& test_;
    };

    void SetUp() override {
        // The list is static and outlives each test, so calls left from an earlier one would spoil
        // the count.
        AttachCalls().clear();
        handlers.loadCatalogue = [this] { Note("LoadCatalogue"); };
        handlers.checkVersion = [this] { Note("CheckVersion"); };
        Fresh();
    }

    int Run() { return RunProgram(world->ctx, handlers); }

    // What the user could see and what is armed, at one moment of the run.
    void Note(const std::string& what) {
        auto& form = world->p.form;
        // Existence is asked first, so a destroyed window reads "gone" and not "hidden".
        std::string main = !form.WindowExists(kMainWindow)     ? "gone"
                           : form.IsVisible({kMainWindow, {}}) ? "visible"
                                                               : "hidden";
        std::string loading = form.WindowExists(kLoadingWindow) ? "exists" : "gone";
        // Produces lines such as "LoadCatalogue | main hidden 500 | loading exists 0", where the
        // numbers are timer periods and 0 is a stopped timer. Tests compare these lines whole, so
        // their spacing is part of the expectation.
        trace.push_back(what + " | main " + main + " " +
                        std::to_string(form.TimerPeriod({kMainWindow, kTimer})) + " | loading " + loading +
                        " " + std::to_string(form.TimerPeriod({kLoadingWindow, kTimer})));
    }

    // Called before Run, which returns only after its event loop. The tick waits in the queue
    // until that loop runs, when the loading window has been created.
    void PostLoadingTick() {
        world->p.events.Post([this] { world->p.form.Fire(kLoadingWindow, kTimer, EventKind::Tick); });
    }
    void PostCloseMainWindow() {
        world->p.events.Post([this] { world->p.form.DestroyWindow(kMainWindow); });
    }

    // Every fake of one run, so a table of runs can start each from scratch.
    struct World {
        explicit World(StartUp& test) : loader(test) {}
        fakes::FakePlatform p;
        TracingLoader loader;
        // Declared after `p` and `loader` because members are initialised in declaration order and
        // the context is built from both.
        Context ctx{p.form, p.events, p.messages, p.web,      p.pageDriver,
                    loader, p.files,  p.clock,    p.settings, p.skin, p.fileDialogs};
    };

    // Starts a run from scratch with new fakes and an empty trace. `handlers`, `onBox` and the
    // recorded attach calls are left as they are.
    void Fresh() {
        world = std::make_unique<World>(*this);
        trace.clear();
        world->loader.exportAddress = reinterpret_cast<std::uintptr_t>(&RecordAttach);
        // Runs while the box counts as open, which lets a test act at that moment, for example by
        // closing a window.
        world->p.messages.onShow = [this](const fakes::FakeMessageBoxes::Shown& box) {
            EXPECT_EQ(box.title, Text(texts::kLoadingMessageTitle));
            Note(box.text == Text(texts::kLoadingStarted) ? "first box"
                 : box.text == Text(texts::kLoadingDone)  ? "second box"
                                                          : "other box");
            // The recorder has already stored this box, so the size is its number, counted from 1.
            if (onBox) onBox(world->p.messages.shown.size());
        };
    }

    std::unique_ptr<World> world;
    Handlers handlers;
    std::function<void(std::size_t boxNumber)> onBox;
    std::vector<std::string> trace;
};

TEST_F(StartUp, RunsTheHandOffInOrderAndEndsWhenMainWindowCloses) {
    // The order matters: the tick carries out the hand-off, and the close queued behind it then
    // ends the run.
    PostLoadingTick();
    PostCloseMainWindow();
    EXPECT_EQ(Run(), 0);

    // The loading timer is armed with 2000 after the first box, yet reads 0 at LoadCatalogue: it
    // is stopped before the catalogue loads, so no further tick can begin the hand-off again. The
    // main window appears only once the loading window is gone.
    const std::vector<std::string> expected = {
        "GetExport SkinH_AttachRes | main hidden 0 | loading gone 0",
        "first box | main hidden 0 | loading exists 0",
        "LoadCatalogue | main hidden 500 | loading exists 0",
        "second box | main hidden 500 | loading exists 0",
        "CheckVersion | main visible 500 | loading gone 0",
    };
    EXPECT_EQ(trace, expected);
    // The first box is confirmed before either timer is armed; the loading timer comes first.
    const auto& log = world->p.form.log;
    // Gives the position of an entry's first occurrence, or log.size() when it is absent.
    const auto armed = [&](const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    EXPECT_LT(armed("SetTimerPeriod LoadingWindow/时钟1 2000"), armed("SetTimerPeriod MainWindow/时钟1 500"));
    // Shows that the 500 entry is really there; without it the comparison above could pass on an
    // absent entry's position.
    EXPECT_LT(armed("SetTimerPeriod MainWindow/时钟1 500"), static_cast<long>(log.size()));
    EXPECT_EQ(world->loader.calls,
              (std::vector<std::string>{"Load 13", "GetExport SkinH_AttachRes", "Unload"}));
    EXPECT_EQ(world->p.form.createdWindows, (std::vector<std::string>{"MainWindow", "LoadingWindow"}));
}

TEST_F(StartUp, AttachesTheEmbeddedSkinExactlyOnce) {
    PostLoadingTick();
    PostCloseMainWindow();
    Run();

    ASSERT_EQ(AttachCalls().size(), 1U);
    const AttachCall& call = AttachCalls().front();
    // Compares addresses: the export must receive the context's own skin data, not a copy.
    EXPECT_EQ(static_cast<const void*>(call.data), static_cast<const void*>(world->ctx.skin.skinData.data()));
    EXPECT_EQ(call.length, static_cast<int>(world->ctx.skin.skinData.size()));
    EXPECT_EQ(call.name, nullptr);
    // The OR is 0 only when all three options are 0.
    EXPECT_EQ(call.options[0] | call.options[1] | call.options[2], 0);
}

TEST_F(StartUp, GoesOnWithoutASkinExport) {
    // An address of 0 means the export was not found. The run must then skip the attach call and
    // still show both boxes.
    world->loader.exportAddress = 0;
    PostLoadingTick();
    PostCloseMainWindow();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(AttachCalls().empty());
    EXPECT_EQ(world->p.messages.shown.size(), 2U);
}

// After the hand-off every control event of MainWindow runs its own handler, as the program
// binds them; a swapped or missing binding shows up as the wrong name.
TEST_F(StartUp, MainWindowControlEventsRunTheirHandlers) {
    std::vector<std::string> ran;
    const auto named = [&ran](const char* name) { return [&ran, name] { ran.emplace_back(name); }; };
    handlers = {.loadCatalogue = named("LoadCatalogue"),
                .checkVersion = named("CheckVersion"),
                .recheckVersion = named("RecheckVersion"),
                .generatePicture = named("GeneratePicture"),
                .readPreview = named("ReadPreview"),
                .previewTimerTick = named("PreviewTimerTick"),
                .onPageLoaded = named("OnPageLoaded"),
                .chooseTemplate = named("ChooseTemplate"),
                .chooseTemplateByKeyboard = named("ChooseTemplateByKeyboard"),
                .savePicture = named("SavePicture"),
                .savePictureAs = named("SavePictureAs"),
                .showAllTemplates = named("ShowAllTemplates")};
    PostLoadingTick();
    Run();  // the hand-off, then an idle loop: MainWindow stays
    ASSERT_EQ(ran, (std::vector<std::string>{"LoadCatalogue", "CheckVersion"}));

    const struct {
        std::string_view control;
        EventKind event;
        const char* handler;
    } rows[] = {
        {"按钮1", EventKind::Clicked, "GeneratePicture"},
        {"按钮2", EventKind::Clicked, "LoadCatalogue"},
        {"按钮3", EventKind::Clicked, "SavePicture"},
        {"按钮4", EventKind::Clicked, "RecheckVersion"},
        {"按钮5", EventKind::Clicked, "ReadPreview"},
        {"时钟1", EventKind::Tick, "PreviewTimerTick"},
        {"超文本浏览框1", EventKind::PageLoaded, "OnPageLoaded"},
        {"组合框1", EventKind::SelectionChanged, "ChooseTemplate"},
        {"组合框1", EventKind::SelectionChangedByKeyboard, "ChooseTemplateByKeyboard"},
        {"图片框1", EventKind::SaveAsChosen, "SavePictureAs"},
        {"图片框1", EventKind::AllTemplatesChosen, "ShowAllTemplates"},
        {"按钮_所有模板", EventKind::Clicked, "ShowAllTemplates"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        ran.clear();
        world->p.form.Fire(kMainWindow, row.control, row.event);
        EXPECT_EQ(ran, std::vector<std::string>{row.handler});
    }
    // `时钟2` has no handler; closing MainWindow ends the run.
    ran.clear();
    world->p.form.Fire(kMainWindow, "时钟2", EventKind::Tick);
    EXPECT_TRUE(ran.empty());
    world->p.form.DestroyWindow(kMainWindow);
    EXPECT_TRUE(world->p.events.Ending());
}

// Ways the run can end early: each must end the event loop with status 0 and unload the skin.
TEST_F(StartUp, EndsCleanlyWhenAWindowIsClosedDuringAMessageBox) {
    // `duringBox` counts from 1, and `closed` is the window destroyed while that box is open. The
    // last two members are how far the run should have got by then.
    struct Case {
        const char* what;
        std::size_t duringBox;
        std::string_view closed;
        std::size_t boxesShown;
        bool catalogueLoaded;
    };
    // Closing either window during the first box ends the run before the catalogue loads, so no
    // second box follows. By the second box the catalogue has been loaded already.
    const Case cases[] = {
        {"loading window closed during the first box", 1, kLoadingWindow, 1, false},
        {"main window closed during the first box", 1, kMainWindow, 1, false},
        {"main window closed during the second box", 2, kMainWindow, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp prepares only one world, so each case makes its own. This must come before `p` is
        // bound, since the old world is destroyed here.
        Fresh();
        auto& p = world->p;
        // Set again on every pass, because the closure refers to this pass's `p` and `c`.
        onBox = [&](std::size_t box) {
            if (box == c.duringBox) p.form.DestroyWindow(c.closed);
        };
        // No close is queued here, so the run can end only through the window closed in onBox.
        PostLoadingTick();
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(p.events.Ending());
        EXPECT_FALSE(p.form.WindowExists(kMainWindow));
        EXPECT_EQ(p.messages.shown.size(), c.boxesShown);
        const bool loaded =
            std::ranges::any_of(trace, [](const std::string& t) { return t.starts_with("LoadCatalogue"); });
        EXPECT_EQ(loaded, c.catalogueLoaded);
        // The module is released last even when the run is cut short.
        EXPECT_EQ(world->loader.calls.back(), "Unload");
    }
}

}  // namespace
}  // namespace plakaru::app
