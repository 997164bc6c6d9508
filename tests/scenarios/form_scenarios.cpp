// The form's operations on the real windows of the test program's platform: byte-exact texts and
// pictures, absent controls, window lifetime from inside handlers, timers, visibility, the
// user's clicks and choices, and the browser's page-loaded notification.

#include "form_scenarios.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/layouts.h"
#include "platform/context.h"

namespace plakaru::testing {
namespace {

using platform::ControlRef;
using platform::EventKind;
using platform::EventTable;

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;

class FormContract : public ::testing::Test {
protected:
    platform::Form& Create(EventTable mainEvents = {}, EventTable loadingEvents = {},
                           const std::string& home = "about:blank") {
        form = &backend->NewForm(home);
        form->CreateWindow(app::MainWindowLayout(), mainEvents);
        form->CreateWindow(app::LoadingWindowLayout(), loadingEvents);
        return *form;
    }

    std::unique_ptr<FormBackend> backend = MakeFormBackend();
    platform::Form* form = nullptr;
};

// Texts come back byte for byte, also bytes that are not valid GBK and line breaks, and each
// control shows the text's Unicode form, whatever the system's own code page.
TEST_F(FormContract, TextsRoundTripByteForByteAndShowAsUnicode) {
    Create();
    const struct {
        Text text;
        std::string shown;
    } texts[] = {
        {Text("plain ascii"), "plain ascii"},
        {Text("\xC9\xFA\xB3\xC9\xCD\xBC\xC6\xAC\xA1\xBE\xB1\xEA\xCC\xE2\xA1\xBF"), "生成图片【标题】"},
        {Text("\xA2\xE3 \xA1\xA4"), "\u20AC \u00B7"},  // the euro sign and the middle dot
        // Not GBK: each unreadable byte shows as a replacement character.
        {Text("\x81\x20\xff\xfe bad \xa1"), "\uFFFD \uFFFD\uFFFD bad \uFFFD"},
        {Gbk("一行\r\n两行\r\n"), "一行\n两行\n"},
        {Text("ascii\r\nline break"), "ascii\nline break"},
        {Text("a & b"), "a & b"},
        {Text(""), ""},
    };
    const ControlRef list{M, "超级列表框1"}, combo{M, "组合框1"};
    const int row = form->AppendRow(list);
    ASSERT_EQ(row, 0);
    const auto plain = [&](ControlRef ref) {
        return std::function<void(const Text&)>([&, ref](const Text& t) { form->SetText(ref, t); });
    };
    const auto read = [&](ControlRef ref) {
        return std::function<Text()>([&, ref] { return form->GetText(ref); });
    };
    const auto shown = [&](ControlRef ref) {
        return std::function<std::string()>([&, ref] { return backend->Shown(ref); });
    };
    const struct {
        const char* where;
        std::function<void(const Text&)> put;
        std::function<Text()> get;
        std::function<std::string()> shown;
    } places[] = {
        {"label in a group", plain({M, "标签15"}), read({M, "标签15"}), shown({M, "标签15"})},
        {"edit box", plain({M, "编辑框1"}), read({M, "编辑框1"}), shown({M, "编辑框1"})},
        {"multi-line edit", plain({M, "编辑框_公告"}), read({M, "编辑框_公告"}), shown({M, "编辑框_公告"})},
        {"button", plain({M, "按钮1"}), read({M, "按钮1"}), shown({M, "按钮1"})},
        {"button of the other window", plain({L, "按钮1"}), read({L, "按钮1"}), shown({L, "按钮1"})},
        {"group box", plain({M, "分组框2"}), read({M, "分组框2"}), shown({M, "分组框2"})},
        {"window caption", plain({M, {}}), read({M, {}}), shown({M, {}})},
        {"list cell", [&](const Text& t) { form->SetCell(list, row, 2, t); },
         [&] { return form->GetCell(list, row, 2); }, [&] { return backend->ShownCell(list, row, 2); }},
        {"combo item", [&](const Text& t) { form->AddItem(combo, t); },
         [&] { return form->ItemText(combo, form->ItemCount(combo) - 1); },
         [&] { return backend->ShownItem(combo, form->ItemCount(combo) - 1); }},
    };
    for (const auto& place : places) {
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(place.where) + ": " + text.text.str());
            place.put(text.text);
            EXPECT_EQ(place.get(), text.text);
            EXPECT_EQ(place.shown(), text.shown);
        }
    }
    // The button of the same name in the other window keeps its own text.
    form->SetText({L, "按钮1"}, Text("x"));
    EXPECT_EQ(form->GetText({M, "按钮1"}), Text(""));
}

// What the user typed is read as GBK; a multi-line box gives its line breaks as CR LF.
TEST_F(FormContract, TypedTextIsReadAsGbk) {
    Create();
    const ControlRef edit{M, "编辑框1"}, multi{M, "编辑框_更新内容"}, list{M, "超级列表框1"};
    form->SetText(edit, Text("\xff\xff"));
    backend->Type(edit, "你好 Tarvix");
    EXPECT_EQ(form->GetText(edit), Gbk("你好 Tarvix"));
    backend->Type(multi, "第一\n第二");
    EXPECT_EQ(form->GetText(multi), Gbk("第一\r\n第二"));
    // The same for a list cell whose text the user changed.
    const int row = form->AppendRow(list);
    form->SetCell(list, row, 1, Text("\xff\xff"));
    backend->TypeInCell(list, row, 1, "你好");
    EXPECT_EQ(form->GetCell(list, row, 1), Gbk("你好"));
}

// Picture boxes show the layout's artwork at creation and give back exactly the bytes set, in
// either window, whether or not the bytes hold a picture.
TEST_F(FormContract, PictureBoxesGiveBackExactlyTheBytesSet) {
    Create();
    const struct {
        ControlRef box;
        std::string_view artwork;
    } laidOut[] = {
        {{M, "图片框1"}, app::kSamplePhotoResource},
        {{M, "图片框2"}, app::kBusyResource},
        {{L, "图片框1"}, app::kProgressResource},
    };
    for (const auto& b : laidOut) {
        SCOPED_TRACE(std::string(b.box.window) + "/" + std::string(b.box.control));
        const Bytes artwork = backend->Artwork(b.artwork);
        EXPECT_GT(artwork.size(), 100U);
        EXPECT_EQ(form->GetPicture(b.box), artwork);
    }
    const struct {
        const char* what;
        Bytes bytes;
        bool picture;
    } cases[] = {
        {"JPEG", backend->Artwork(app::kSamplePhotoResource), true},
        {"animated GIF", backend->Artwork(app::kBusyResource), true},
        {"PNG", backend->Artwork(app::kIconResource), true},
        {"not a picture", Bytes(std::string("<html>\0not found</html>", 24)), false},
        {"binary noise", Bytes(std::string("\x00\x01\xff\xd8\x00\x89PNG", 10)), false},
        {"empty", Bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::string_view window : {M, L}) {
            const ControlRef box{window, "图片框1"};
            form->SetPicture(box, c.bytes);
            EXPECT_EQ(form->GetPicture(box), c.bytes);
            EXPECT_EQ(backend->ShowsAPicture(box).value_or(c.picture), c.picture);
        }
    }
    // The other window's box keeps its own bytes.
    form->SetPicture({L, "图片框1"}, Bytes(std::string("x")));
    EXPECT_EQ(form->GetPicture({M, "图片框1"}), Bytes());
}

// Operations on controls that do not exist do nothing; reads are empty.
TEST_F(FormContract, AbsentWindowsAndControlsAnswerEmpty) {
    Create();
    form->DestroyWindow(L);
    const ControlRef absent[] = {{L, "图片框1"}, {L, "时钟1"},        {L, "按钮1"},
                                 {L, {}},        {M, "没有这个控件"}, {"NoWindow", "按钮1"}};
    for (const ControlRef& ref : absent) {
        SCOPED_TRACE(std::string(ref.window) + "/" + std::string(ref.control));
        form->SetText(ref, Text("x"));
        form->SetPicture(ref, Bytes(std::string("x")));
        form->SetTimerPeriod(ref, 100);
        form->SetVisible(ref, true);
        form->AddItem(ref, Text("x"));
        form->Navigate(ref, Text("about:blank"));
        form->SetFocus(ref);
        form->SetCell(ref, 0, 0, Text("x"));
        EXPECT_EQ(form->AppendRow(ref), -1);
        EXPECT_TRUE(form->GetText(ref).empty());
        EXPECT_TRUE(form->GetPicture(ref).empty());
        EXPECT_EQ(form->TimerPeriod(ref), 0);
        EXPECT_FALSE(form->IsVisible(ref));
        EXPECT_EQ(form->ItemCount(ref), 0);
        EXPECT_TRUE(form->ItemText(ref, 0).empty());
        EXPECT_EQ(form->SelectedIndex(ref), -1);
        EXPECT_EQ(form->RowCount(ref), 0);
        EXPECT_TRUE(form->GetCell(ref, 0, 0).empty());
        EXPECT_TRUE(form->BrowserAddress(ref).empty());
        EXPECT_EQ(form->BrowserHandle(ref), 0U);
        EXPECT_FALSE(backend->NativeFound(ref));
    }
    EXPECT_FALSE(form->WindowExists(L));
    // Operations of another kind of control are absent as well.
    EXPECT_EQ(form->AppendRow({M, "组合框1"}), -1);
    EXPECT_EQ(form->ItemCount({M, "超级列表框1"}), 0);
    EXPECT_EQ(form->TimerPeriod({M, "按钮1"}), 0);
    // Cells outside the rows and columns are absent too.
    const ControlRef list{M, "超级列表框1"};
    form->SetCell(list, 0, 0, Text("x"));
    EXPECT_EQ(form->AppendRow(list), 0);
    form->SetCell(list, 0, 3, Text("x"));
    EXPECT_TRUE(form->GetCell(list, 0, 3).empty());
    EXPECT_TRUE(form->GetCell(list, 1, 0).empty());
    EXPECT_TRUE(form->GetCell(list, -1, 0).empty());
}

// Controls used before their window went answer as absent afterwards; the window made again
// answers with its new controls, and a control destroyed under the form is absent too.
TEST_F(FormContract, ControlsLiveAndDieWithTheirWindow) {
    Create();
    const ControlRef list{M, "超级列表框1"}, label{M, "标签15"};
    EXPECT_EQ(form->AppendRow(list), 0);
    form->SetText(label, Text("x"));
    const auto before = backend->AliveProbe(M);
    form->DestroyWindow(M);
    EXPECT_TRUE(backend->RunUntil([&] { return !before(); }));
    EXPECT_EQ(form->AppendRow(list), -1);
    EXPECT_EQ(form->RowCount(list), 0);
    EXPECT_TRUE(form->GetText(label).empty());

    form->CreateWindow(app::MainWindowLayout(), {});
    EXPECT_EQ(form->RowCount(list), 0);
    EXPECT_EQ(form->AppendRow(list), 0);
    EXPECT_EQ(backend->ShownRows(list), 1);
    EXPECT_EQ(form->GetText(label), Gbk("————当前无法获取图片……等待——"));
    backend->DestroyControl(list);
    EXPECT_EQ(form->AppendRow(list), -1);
    EXPECT_EQ(form->RowCount(list), 0);
    // Each window exists at most once: a second creation leaves the first as it is.
    const auto main = backend->AliveProbe(M);
    form->SetText(label, Text("kept"));
    form->CreateWindow(app::MainWindowLayout(), {});
    EXPECT_TRUE(main());
    EXPECT_EQ(form->GetText(label), Text("kept"));
}

// A window destroyed from inside its own timer handler is gone at once; its Destroyed handler
// runs, and the handler that destroyed it finishes safely.
TEST_F(FormContract, WindowDestroyedFromItsOwnHandler) {
    int ticks = 0;
    int destroyed = 0;
    bool existsAfter = true;
    Create({}, {{"时钟1", EventKind::Tick,
                 [&] {
                     ++ticks;
                     form->DestroyWindow(L);
                     existsAfter = form->WindowExists(L);
                     form->SetTimerPeriod({L, "时钟1"}, 10);  // its window is gone: nothing happens
                     form->SetText({L, "按钮1"}, Text("x"));
                 }},
                {"", EventKind::Destroyed, [&] { ++destroyed; }}});
    const auto loading = backend->AliveProbe(L);
    form->SetTimerPeriod({L, "时钟1"}, 10);
    ASSERT_TRUE(backend->RunUntil([&] { return !loading(); }));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(existsAfter);
}

// Closing a window as the user does destroys it and fires its Destroyed handler.
TEST_F(FormContract, ClosingAWindowDestroysIt) {
    int destroyed = 0;
    Create({{"", EventKind::Destroyed, [&] { ++destroyed; }}});
    form->SetVisible({M, {}}, true);
    EXPECT_TRUE(form->IsVisible({M, {}}));
    const auto main = backend->AliveProbe(M);
    backend->CloseWindow(M);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(form->WindowExists(M));
    EXPECT_TRUE(backend->RunUntil([&] { return !main(); }));
    EXPECT_TRUE(form->GetText({M, "标签15"}).empty());
    EXPECT_TRUE(form->WindowExists(L));
}

// The created handler runs to its end inside CreateWindow, with every control there; a window
// created from inside it runs its own created handler nested.
TEST_F(FormContract, CreatedHandlersRunInsideCreateWindow) {
    std::vector<std::string> order;
    form = &backend->NewForm("about:blank");
    const EventTable loadingEvents = {{"", EventKind::Created, [&] {
                                           order.push_back("loading created");
                                           form->SetText({M, "标签15"}, Text("from loading"));
                                       }}};
    const EventTable mainEvents = {{"", EventKind::Created, [&] {
                                        order.push_back("main created: " + form->GetText({M, "按钮2"}).str());
                                        form->CreateWindow(app::LoadingWindowLayout(), loadingEvents);
                                        order.push_back("main created ends");
                                    }}};
    form->CreateWindow(app::MainWindowLayout(), mainEvents);
    order.push_back("CreateWindow returned");
    EXPECT_EQ(order, (std::vector<std::string>{"main created: " + Gbk("读取").str(), "loading created",
                                               "main created ends", "CreateWindow returned"}));
    EXPECT_EQ(form->GetText({M, "标签15"}), Text("from loading"));
}

// Timers tick with their period, each window's timer its own handler; a timer stopped in its
// own handler ticks no more.
TEST_F(FormContract, TimersTickAndStop) {
    int mainTicks = 0;
    int loadingTicks = 0;
    Create({{"时钟1", EventKind::Tick,
             [&] {
                 ++mainTicks;
                 form->SetTimerPeriod({M, "时钟1"}, 0);
             }}},
           {{"时钟1", EventKind::Tick, [&] { ++loadingTicks; }}});
    EXPECT_EQ(form->TimerPeriod({M, "时钟1"}), 0);  // no design-time period
    form->SetTimerPeriod({M, "时钟1"}, 500);
    EXPECT_EQ(form->TimerPeriod({M, "时钟1"}), 500);
    form->SetTimerPeriod({M, "时钟1"}, 10);
    form->SetTimerPeriod({L, "时钟1"}, 15);
    EXPECT_EQ(form->TimerPeriod({M, "时钟1"}), 10);
    EXPECT_EQ(form->TimerPeriod({L, "时钟1"}), 15);
    ASSERT_TRUE(backend->RunUntil([&] { return loadingTicks >= 10; }));
    EXPECT_EQ(mainTicks, 1);
    EXPECT_EQ(form->TimerPeriod({M, "时钟1"}), 0);
    // A timer inside a group box is the window's timer too.
    int groupTicks = 0;
    form->DestroyWindow(M);
    form->CreateWindow(app::MainWindowLayout(), {{"时钟2", EventKind::Tick, [&] { ++groupTicks; }}});
    form->SetTimerPeriod({M, "时钟2"}, 10);
    EXPECT_TRUE(backend->RunUntil([&] { return groupTicks >= 2; }));
}

TEST_F(FormContract, VisibilityFollowsTheCalls) {
    Create();
    const ControlRef busy{M, "图片框2"}, timer{M, "时钟1"}, button{M, "按钮1"};
    EXPECT_FALSE(form->IsVisible({M, {}}));
    EXPECT_TRUE(form->IsVisible({L, {}}));
    EXPECT_FALSE(form->IsVisible(busy));
    EXPECT_TRUE(form->IsVisible(button));  // a shown row, while its window is still hidden
    EXPECT_FALSE(backend->OnScreen(button));
    form->SetVisible(busy, true);
    EXPECT_TRUE(form->IsVisible(busy));  // its own flag, while the window is still hidden
    EXPECT_FALSE(backend->OnScreen(busy));
    EXPECT_TRUE(form->IsVisible(timer));
    form->SetVisible(timer, false);
    EXPECT_FALSE(form->IsVisible(timer));
    form->SetVisible({M, {}}, true);
    EXPECT_TRUE(backend->OnScreen(busy));
    EXPECT_TRUE(backend->OnScreen(button));
    form->SetVisible({L, {}}, false);
    EXPECT_FALSE(form->IsVisible({L, {}}));
}

// Clicks reach the button's own window's handler, also from inside a group box.
TEST_F(FormContract, ClicksFireTheirOwnWindowsHandler) {
    std::vector<std::string> clicked;
    Create({{"按钮1", EventKind::Clicked, [&] { clicked.emplace_back("main 按钮1"); }},
            {"按钮2", EventKind::Clicked, [&] { clicked.emplace_back("main 按钮2"); }}},
           {{"按钮1", EventKind::Clicked, [&] { clicked.emplace_back("loading 按钮1"); }}});
    const struct {
        ControlRef button;
        const char* expected;
    } cases[] = {
        {{M, "按钮1"}, "main 按钮1"},  // inside 分组框1
        {{M, "按钮2"}, "main 按钮2"},  // on the client area
        {{L, "按钮1"}, "loading 按钮1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        clicked.clear();
        backend->Click(c.button);
        EXPECT_EQ(clicked, std::vector<std::string>{c.expected});
    }
}

// The user's choice in the combo box fires the selection event; the code's own changes do not.
TEST_F(FormContract, SelectionEventComesFromTheUserOnly) {
    int chosen = 0;
    Create({{"组合框1", EventKind::SelectionChanged, [&] { ++chosen; }}});
    const ControlRef combo{M, "组合框1"};
    EXPECT_EQ(form->ItemText(combo, 0), Gbk("<请选择你要使用的图片>"));
    EXPECT_EQ(form->SelectedIndex(combo), 0);
    form->AddItem(combo, Gbk("模板一"));
    form->AddItem(combo, Gbk("模板二"));
    EXPECT_EQ(form->ItemCount(combo), 3);
    EXPECT_EQ(form->SelectedIndex(combo), 0);
    backend->SelectByCode(combo, 2);
    EXPECT_EQ(form->SelectedIndex(combo), 2);
    EXPECT_EQ(chosen, 0);
    // The form's own selection runs no handler either: on Windows CB_SETCURSEL sends no
    // CBN_SELCHANGE (documented with the notification); an index past the items changes nothing.
    form->SelectItem(combo, 1);
    EXPECT_EQ(form->SelectedIndex(combo), 1);
    form->SelectItem(combo, 9);
    EXPECT_EQ(form->SelectedIndex(combo), 1);
    EXPECT_EQ(chosen, 0);
    backend->SelectByCode(combo, 0);
    backend->ChooseNextItem(combo);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(form->SelectedIndex(combo), 1);
    EXPECT_EQ(form->ItemText(combo, 1), Gbk("模板一"));
}

// The browser opens the generator home when it is made and reports every page it finishes
// loading. A page that fails to load is no loaded page: it raises no page-loaded event, whose
// handler would tell the user that the page is ready.
TEST_F(FormContract, BrowserOpensTheHomeAndReportsEveryLoadedPageButNoFailedOne) {
    const std::string home = backend->HomePage();
    const std::string next = backend->NextPage();
    const ControlRef browser{M, "超文本浏览框1"};
    std::vector<std::string> loaded;  // the address at each page-loaded event
    Create({{"超文本浏览框1", EventKind::PageLoaded,
             [&] { loaded.push_back(form->BrowserAddress(browser).str()); }}},
           {}, home);
    EXPECT_NE(form->BrowserHandle(browser), 0U);
    ASSERT_TRUE(backend->RunUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(form->BrowserAddress(browser), Text(home));

    form->Navigate(browser, Text(next));
    ASSERT_TRUE(backend->RunUntil([&] { return loaded.size() == 2; }));
    EXPECT_EQ(form->BrowserAddress(browser), Text(next));

    const int ended = backend->LoadsEnded(browser);
    form->Navigate(browser, Text(backend->MissingPage()));
    ASSERT_TRUE(backend->RunUntil([&] { return backend->LoadsEnded(browser) == ended + 1; }));
    form->Navigate(browser, Text(home));
    ASSERT_TRUE(backend->RunUntil([&] { return !loaded.empty() && loaded.back() == home; }));
    EXPECT_EQ(loaded, (std::vector<std::string>{home, next, home}));
}

}  // namespace
}  // namespace plakaru::testing
