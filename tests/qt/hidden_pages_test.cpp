// Hidden pages on the real browser engine: they live in no window, answer the driver's calls
// later from the event loop, report a new preview only once its picture has arrived, and report
// a renderer that dies.

#include "platform/qt/hidden_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWebEngineView>
#include <csignal>
#include <optional>

#include "loopback_pages.h"
#include "qt_test_support.h"

namespace plakaru::platform::qt {
namespace {

using namespace std::chrono_literals;
using plakaru::testing::WaitUntil;

const QByteArray kPixel = QByteArray::fromHex(
    "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// A generator page whose preview changes a while after the click, as a slow site's does.
const QByteArray kGenerator = R"html(<!DOCTYPE html><html><body>
<input type="text" id="text1"><input type="text" id="text2"><input type="text" id="text3"><input type="text" id="text4">
<img id="btnmake" src="/button.gif" onclick="setTimeout(function () {
  document.getElementById('previewimg').src = '/slow/pic-' + document.getElementById('text1').value + '.gif';
}, 300)">
<img id="previewimg" src="/start.gif">
</body></html>)html";

class Observer : public HiddenPageObserver {
public:
    void PageLoaded(bool ok) override { loaded = ok; }
    void RendererGone() override { gone = true; }
    std::optional<bool> loaded;
    bool gone = false;
};

class HiddenPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        site.Serve("/generator.html", kGenerator);
        for (const char* path : {"/button.gif", "/start.gif", "/slow/pic-abc.gif"})
            site.Serve(path, kPixel, "image/gif");
        page = browsers.MakePage(observer);
        ASSERT_TRUE(page);
        page->Open(Text(site.Url("/generator.html").toStdString()));
        ASSERT_TRUE(WaitUntil([&] { return observer.loaded.has_value(); }));
        ASSERT_TRUE(*observer.loaded);
    }

    ImageState Preview() {
        std::optional<ImageState> state;
        page->ReadImage(Text("previewimg"), [&](const ImageState& answer) { state = answer; });
        EXPECT_FALSE(state.has_value()) << "answered inside the call";
        EXPECT_TRUE(WaitUntil([&] { return state.has_value(); }));
        return state.value_or(ImageState{});
    }

    bool Answer(const std::function<void(std::function<void(bool)>)>& call) {
        std::optional<bool> answer;
        call([&](bool value) { answer = value; });
        EXPECT_TRUE(WaitUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }

    static QWebEngineView* HiddenBrowser() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* view = qobject_cast<QWebEngineView*>(widget)) return view;
        }
        return nullptr;
    }

    testing::LoopbackPages site;
    QtHiddenBrowsers browsers;
    Observer observer;
    std::unique_ptr<HiddenPage> page;
};

TEST_F(HiddenPagesTest, APageInNoWindowIsDrivenAndShowsItsNewPreviewOnceThePictureHasArrived) {
    QWebEngineView* view = HiddenBrowser();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), nullptr);

    const ImageState before = Preview();
    EXPECT_TRUE(before.found);
    EXPECT_TRUE(before.loaded);
    EXPECT_EQ(before.src, Text(site.Url("/start.gif").toStdString()));

    EXPECT_TRUE(Answer([&](auto done) { page->SetInputValue(Text("Id==text1"), Text("abc"), done); }));
    EXPECT_FALSE(Answer([&](auto done) { page->SetInputValue(Text("Id==text9"), Text("x"), done); }));
    EXPECT_FALSE(Answer([&](auto done) { page->ClickImage(Text("no-such-button"), done); }));
    site.Hold(QStringLiteral("/slow/pic-abc.gif"));
    EXPECT_TRUE(Answer([&](auto done) { page->ClickImage(Text("btnmake"), done); }));

    // The new preview's address is there, but its picture is still on its way: not loaded.
    const Text expected(site.Url("/slow/pic-abc.gif").toStdString());
    ASSERT_TRUE(WaitUntil([&] { return site.Requested().contains(QStringLiteral("/slow/pic-abc.gif")); }));
    const ImageState waiting = Preview();
    EXPECT_EQ(waiting.src, expected);
    EXPECT_FALSE(waiting.loaded) << "reported loaded before the picture arrived";

    site.LetGo(QStringLiteral("/slow/pic-abc.gif"));
    ImageState after;
    EXPECT_TRUE(WaitUntil([&] {
        after = Preview();
        return after.src == expected && after.loaded;
    }));
    EXPECT_FALSE(Preview().src == before.src);
}

TEST_F(HiddenPagesTest, ARendererDeathIsReportedAndAPageThatIsGoneAnswersNothing) {
    QWebEngineView* view = HiddenBrowser();
    ASSERT_NE(view, nullptr);
    const qint64 renderer = view->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);

    ::kill(static_cast<pid_t>(renderer), SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return observer.gone; }, 30s));

    bool answered = false;
    page->ReadImage(Text("previewimg"), [&](const ImageState&) { answered = true; });
    page.reset();
    EXPECT_FALSE(WaitUntil([&] { return answered; }, 1s));
    EXPECT_TRUE(WaitUntil([] { return HiddenBrowser() == nullptr; }));
}

}  // namespace
}  // namespace plakaru::platform::qt
