// The Qt form's operations: byte-exact texts and pictures, absent controls, window lifetime,
// and the browser's page-loaded notification.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWebEngineView>

#include "app/layouts.h"
#include "loopback_pages.h"
#include "platform/context.h"
#include "platform/qt/control_factory.h"
#include "platform/qt/picture_box.h"
#include "qt_test_support.h"

namespace plakaru::testing {
namespace {

using platform::ControlRef;
using platform::EventKind;

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;

class QtFormTest : public ::testing::Test {
protected:
    void Create(const std::string& home = "about:blank", platform::EventTable mainEvents = {},
                platform::EventTable loadingEvents = {}) {
        form = std::make_unique<platform::qt::QtForm>(browsers, Text(home));
        form->CreateWindow(app::MainWindowLayout(), mainEvents);
        form->CreateWindow(app::LoadingWindowLayout(), loadingEvents);
    }
    platform::qt::BrowserRegistry browsers;
    std::unique_ptr<platform::qt::QtForm> form;
};

// Texts come back byte for byte, also bytes that are not valid GBK and line breaks, and each
// control shows the text's Unicode form.
TEST_F(QtFormTest, TextsRoundTripByteForByteAndShowAsUnicode) {
    Create();
    const struct {
        Text text;
        QString shown;
    } texts[] = {
        {Text("plain ascii"), Q("plain ascii")},
        {Text("\xC9\xFA\xB3\xC9\xCD\xBC\xC6\xAC\xA1\xBE\xB1\xEA\xCC\xE2\xA1\xBF"), Q("生成图片【标题】")},
        // Not GBK: each unreadable byte shows as a replacement character.
        {Text("\x81\x20\xff\xfe bad \xa1"), Q("\uFFFD \uFFFD\uFFFD bad \uFFFD")},
        {Text("\xD2\xBB\xD0\xD0\r\n\xC1\xBD\xD0\xD0\r\n"), Q("一行\n两行\n")},
        {Text("ascii\r\nline break"), Q("ascii\nline break")},
        {Text("a & b"), Q("a & b")},
        {Text(""), QString()},
    };
    using Put = std::function<void(const Text&)>;
    using Get = std::function<Text()>;
    using Shown = std::function<QString()>;
    const ControlRef label{M, "标签15"}, edit{M, "编辑框1"}, multi{M, "编辑框_公告"}, button{M, "按钮1"},
        list{M, "超级列表框1"}, combo{M, "组合框1"};
    const int row = form->AppendRow(list);
    const auto widget = [&](const ControlRef& ref) { return ControlOf<QWidget>(*form, ref.window, ref.control); };
    const auto shownBy = [&](const ControlRef& ref) -> Shown { return [&, ref] { return ShownText(widget(ref)); }; };
    const struct {
        const char* where;
        Put put;
        Get get;
        Shown shown;
    } places[] = {
        {"label", [&](const Text& t) { form->SetText(label, t); }, [&] { return form->GetText(label); },
         shownBy(label)},
        {"edit box", [&](const Text& t) { form->SetText(edit, t); }, [&] { return form->GetText(edit); },
         shownBy(edit)},
        {"multi-line edit", [&](const Text& t) { form->SetText(multi, t); }, [&] { return form->GetText(multi); },
         shownBy(multi)},
        {"button", [&](const Text& t) { form->SetText(button, t); }, [&] { return form->GetText(button); },
         shownBy(button)},
        {"window caption", [&](const Text& t) { form->SetText({M, {}}, t); }, [&] { return form->GetText({M, {}}); },
         [&] { return form->WindowWidget(M)->windowTitle(); }},
        {"list cell", [&](const Text& t) { form->SetCell(list, row, 2, t); },
         [&] { return form->GetCell(list, row, 2); },
         [&] { return ControlOf<QTreeWidget>(*form, M, "超级列表框1")->topLevelItem(row)->text(2); }},
        {"combo item", [&](const Text& t) { form->AddItem(combo, t); },
         [&] { return form->ItemText(combo, form->ItemCount(combo) - 1); },
         [&] {
             auto* box = ControlOf<QComboBox>(*form, M, "组合框1");
             return box->itemText(box->count() - 1);
         }},
    };
    for (const auto& place : places) {
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(place.where) + ": " + text.text.str());
            place.put(text.text);
            EXPECT_EQ(place.get(), text.text);
            EXPECT_EQ(place.shown(), text.shown);
        }
    }
}

// What the user typed is read as GBK; a multi-line box gives its line breaks as CR LF.
TEST_F(QtFormTest, TypedTextIsReadAsGbk) {
    Create();
    form->SetText({M, "编辑框1"}, Text("\xff\xff"));
    ControlOf<QLineEdit>(*form, M, "编辑框1")->setText(Q("你好 Tarvix"));
    EXPECT_EQ(form->GetText({M, "编辑框1"}), Gbk("你好 Tarvix"));
    ControlOf<QTextEdit>(*form, M, "编辑框_更新内容")->setPlainText(Q("第一\n第二"));
    EXPECT_EQ(form->GetText({M, "编辑框_更新内容"}), Gbk("第一\r\n第二"));
    // The same for a list cell whose text is changed on the widget.
    const ControlRef list{M, "超级列表框1"};
    const int row = form->AppendRow(list);
    form->SetCell(list, row, 1, Text("\xff\xff"));
    ControlOf<QTreeWidget>(*form, M, "超级列表框1")->topLevelItem(row)->setText(1, Q("你好"));
    EXPECT_EQ(form->GetCell(list, row, 1), Gbk("你好"));
}

TEST_F(QtFormTest, PictureBoxesGiveBackExactlyTheBytesSet) {
    Create();
    const struct {
        const char* what;
        Bytes bytes;
        bool picture;
    } cases[] = {
        {"JPEG", platform::qt::ResourceBytes(app::kSamplePhotoResource), true},
        {"animated GIF", platform::qt::ResourceBytes(app::kBusyResource), true},
        {"PNG", platform::qt::ResourceBytes(app::kIconResource), true},
        {"not a picture", Bytes(std::string("<html>\0not found</html>", 24)), false},
        {"binary noise", Bytes(std::string("\x00\x01\xff\xd8\x00\x89PNG", 10)), false},
        {"empty", Bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::string_view window : {M, L}) {
            form->SetPicture({window, "图片框1"}, c.bytes);
            EXPECT_EQ(form->GetPicture({window, "图片框1"}), c.bytes);
            auto* box = ControlOf<platform::qt::PictureBox>(*form, window, "图片框1");
            EXPECT_EQ(box->Animation() != nullptr, c.picture);
            if (c.picture) {
                EXPECT_TRUE(WaitUntil([&] { return !box->Animation()->currentPixmap().isNull(); }));
            }
        }
    }
    EXPECT_EQ(ControlOf<platform::qt::PictureBox>(*form, M, "图片框1")->Animation(), nullptr);
}

// Operations on controls that do not exist do nothing; reads are empty.
TEST_F(QtFormTest, AbsentWindowsAndControlsAnswerEmpty) {
    Create();
    form->DestroyWindow(L);
    const ControlRef absent[] = {{L, "图片框1"}, {L, "时钟1"}, {M, "没有这个控件"}, {"NoWindow", "按钮1"}};
    for (const ControlRef& ref : absent) {
        SCOPED_TRACE(std::string(ref.window) + "/" + std::string(ref.control));
        form->SetText(ref, Text("x"));
        form->SetPicture(ref, Bytes(std::string("x")));
        form->SetTimerPeriod(ref, 100);
        form->SetVisible(ref, true);
        form->AddItem(ref, Text("x"));
        form->Navigate(ref, Text("about:blank"));
        form->SetFocus(ref);
        EXPECT_EQ(form->AppendRow(ref), -1);
        EXPECT_TRUE(form->GetText(ref).empty());
        EXPECT_TRUE(form->GetPicture(ref).empty());
        EXPECT_EQ(form->TimerPeriod(ref), 0);
        EXPECT_FALSE(form->IsVisible(ref));
        EXPECT_EQ(form->ItemCount(ref), 0);
        EXPECT_EQ(form->SelectedIndex(ref), -1);
        EXPECT_EQ(form->RowCount(ref), 0);
        EXPECT_TRUE(form->GetCell(ref, 0, 0).empty());
        EXPECT_TRUE(form->BrowserAddress(ref).empty());
        EXPECT_EQ(form->BrowserHandle(ref), 0U);
    }
    EXPECT_FALSE(form->WindowExists(L));
    // Cells outside the rows and columns are absent as well.
    const ControlRef list{M, "超级列表框1"};
    form->SetCell(list, 0, 0, Text("x"));
    EXPECT_EQ(form->AppendRow(list), 0);
    form->SetCell(list, 0, 3, Text("x"));
    EXPECT_TRUE(form->GetCell(list, 0, 3).empty());
    EXPECT_TRUE(form->GetCell(list, 1, 0).empty());
}

// Controls used before their window went answer as absent afterwards; the window made again
// answers with its new controls, and a control deleted under the form is absent too.
TEST_F(QtFormTest, ControlsLiveAndDieWithTheirWindow) {
    Create();
    const ControlRef list{M, "超级列表框1"}, label{M, "标签15"};
    EXPECT_EQ(form->AppendRow(list), 0);
    form->SetText(label, Text("x"));
    form->DestroyWindow(M);
    EXPECT_EQ(form->AppendRow(list), -1);
    EXPECT_EQ(form->RowCount(list), 0);
    EXPECT_TRUE(form->GetText(label).empty());

    form->CreateWindow(app::MainWindowLayout(), {});
    EXPECT_EQ(form->RowCount(list), 0);
    EXPECT_EQ(form->AppendRow(list), 0);
    EXPECT_EQ(ControlOf<QTreeWidget>(*form, M, "超级列表框1")->topLevelItemCount(), 1);
    delete ControlOf<QTreeWidget>(*form, M, "超级列表框1");
    EXPECT_EQ(form->AppendRow(list), -1);
    EXPECT_EQ(form->RowCount(list), 0);
}

// A window destroyed from inside its own timer handler is gone at once; its Destroyed
// handler runs, and the handler that destroyed it finishes safely.
TEST_F(QtFormTest, WindowDestroyedFromItsOwnHandler) {
    int ticks = 0;
    int destroyed = 0;
    bool existsAfter = true;
    Create("about:blank", {},
           {{"时钟1", EventKind::Tick,
             [&] {
                 ++ticks;
                 form->DestroyWindow(L);
                 existsAfter = form->WindowExists(L);
                 form->SetTimerPeriod({L, "时钟1"}, 10);  // its window is gone: nothing happens
             }},
            {"", EventKind::Destroyed, [&] { ++destroyed; }}});
    QPointer<QWidget> loading = form->WindowWidget(L);
    form->SetTimerPeriod({L, "时钟1"}, 10);
    ASSERT_TRUE(WaitUntil([&] { return loading.isNull(); }));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(existsAfter);
}

// Closing a window as the user does destroys it and fires its Destroyed handler.
TEST_F(QtFormTest, ClosingAWindowDestroysIt) {
    int destroyed = 0;
    Create("about:blank", {{"", EventKind::Destroyed, [&] { ++destroyed; }}});
    form->SetVisible({M, {}}, true);
    EXPECT_TRUE(form->IsVisible({M, {}}));
    form->WindowWidget(M)->close();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(form->WindowExists(M));
    EXPECT_TRUE(form->GetText({M, "标签15"}).empty());
}

TEST_F(QtFormTest, TimersAndVisibilityFollowTheCalls) {
    Create();
    const ControlRef timer{M, "时钟1"}, busy{M, "图片框2"};
    form->SetTimerPeriod(timer, 500);
    EXPECT_EQ(form->TimerPeriod(timer), 500);
    form->SetTimerPeriod(timer, 0);
    EXPECT_EQ(form->TimerPeriod(timer), 0);
    EXPECT_FALSE(form->IsVisible(busy));
    form->SetVisible(busy, true);
    EXPECT_TRUE(form->IsVisible(busy));  // its own flag, while the window is still hidden
    EXPECT_FALSE(form->IsVisible({M, {}}));
}

// The browser opens the generator home at creation and reports every page it finishes.
TEST_F(QtFormTest, BrowserNavigatesAndReportsEveryLoadedPage) {
    LoopbackPages site;
    for (const char* page : {"/home.html", "/next.html"})
        site.Serve(QString::fromLatin1(page), QByteArray("<html><body>") + page + "</body></html>");
    const std::string home = site.Url("/home.html").toStdString();
    const std::string next = site.Url("/next.html").toStdString();
    int loaded = 0;
    Create(home, {{"超文本浏览框1", EventKind::PageLoaded, [&] { ++loaded; }}});
    const ControlRef browser{M, "超文本浏览框1"};
    ASSERT_TRUE(WaitUntil([&] { return loaded == 1; }));
    EXPECT_EQ(form->BrowserAddress(browser), Text(home));

    form->Navigate(browser, Text(next));
    ASSERT_TRUE(WaitUntil([&] { return loaded == 2; }));
    EXPECT_EQ(form->BrowserAddress(browser), Text(next));

    const platform::NativeHandle handle = form->BrowserHandle(browser);
    ASSERT_NE(handle, 0U);
    EXPECT_EQ(browsers.Find(handle), ControlOf<QWebEngineView>(*form, M, "超文本浏览框1"));
    form->DestroyWindow(M);
    EXPECT_TRUE(WaitUntil([&] { return browsers.Find(handle) == nullptr; }));
}

// The user's choice in the combo box fires the selection event; the code's own changes do not.
TEST_F(QtFormTest, SelectionEventComesFromTheUserOnly) {
    int chosen = 0;
    Create("about:blank", {{"组合框1", EventKind::SelectionChanged, [&] { ++chosen; }}});
    const ControlRef combo{M, "组合框1"};
    form->AddItem(combo, Gbk("模板一"));
    EXPECT_EQ(form->SelectedIndex(combo), 0);
    EXPECT_EQ(chosen, 0);
    auto* box = ControlOf<QComboBox>(*form, M, "组合框1");
    QTest::keyClick(box, Qt::Key_Down);  // the user moves to the next item
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(form->SelectedIndex(combo), 1);
}

}  // namespace
}  // namespace plakaru::testing
