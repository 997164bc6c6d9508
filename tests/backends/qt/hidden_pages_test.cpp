// Hidden pages on the real browser engine: they live in no window, answer the driver's calls
// later from the event loop, download no pictures, tell of a new preview address through the
// driver's watch, and report a renderer that dies. The maker on them asks the site for each
// picture once.

#include "backends/qt/hidden_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWebEngineView>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "loopback_pages.h"
#include "maker/maker.h"
#include "backends/curl/curl_downloads.h"
#include "backends/qt/sealed_browser.h"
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
    void ImageAddressChanged() override { ++told; }
    std::optional<bool> loaded;
    bool gone = false;
    int told = 0;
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

TEST_F(HiddenPagesTest, APageInNoWindowIsDrivenLoadsNoPictureAndTellsOfItsNewPreviewAddress) {
    QWebEngineView* view = HiddenBrowser();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), nullptr);

    std::optional<ImageState> watched;
    page->WatchImage(Text("previewimg"), [&](const ImageState& answer) { watched = answer; });
    EXPECT_FALSE(watched.has_value()) << "answered inside the call";
    ASSERT_TRUE(WaitUntil([&] { return watched.has_value(); }));
    EXPECT_TRUE(watched->found);
    EXPECT_TRUE(watched->watched) << "the engine has MutationObserver";
    EXPECT_EQ(watched->src, Text(site.Url("/start.gif").toStdString()));
    EXPECT_FALSE(watched->loaded) << "a hidden page loads no picture";

    EXPECT_TRUE(Answer([&](auto done) { page->SetInputValue(Text("Id==text1"), Text("abc"), done); }));
    EXPECT_FALSE(Answer([&](auto done) { page->SetInputValue(Text("Id==text9"), Text("x"), done); }));
    EXPECT_FALSE(Answer([&](auto done) { page->ClickImage(Text("no-such-button"), done); }));
    EXPECT_EQ(observer.told, 0) << "told before the address changed";
    EXPECT_TRUE(Answer([&](auto done) { page->ClickImage(Text("btnmake"), done); }));

    // The page's script points the preview at the new address 300 ms after the click: the watch
    // tells of it without any read of ours, and the address is there though no picture loads.
    ASSERT_TRUE(WaitUntil([&] { return observer.told > 0; }));
    const ImageState after = Preview();
    EXPECT_EQ(after.src, Text(site.Url("/slow/pic-abc.gif").toStdString()));
    EXPECT_FALSE(after.loaded);
    // Neither the page's first preview nor the new one, nor the make button, was downloaded.
    for (const char* picture : {"/start.gif", "/slow/pic-abc.gif", "/button.gif"})
        EXPECT_FALSE(site.Requested().contains(QString::fromLatin1(picture))) << picture;
}

TEST_F(HiddenPagesTest, TheMainWindowsBrowserStillLoadsThePagesPictures) {
    // Only the pages of the maker go without pictures: the main window shows its preview.
    SealedBrowser shown(nullptr);
    shown.Open(site.Url("/generator.html"));
    EXPECT_TRUE(WaitUntil([&] { return site.Requested().contains(QStringLiteral("/start.gif")); }));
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

TEST(MakerOnHiddenPages, TheSiteIsAskedForEachMadePictureOnce) {
    // The site counts what it is asked for, as a generator renders each request: the pictures
    // the maker makes, downloaded by the maker, and nothing the hidden pages would show.
    testing::LoopbackPages site;
    site.Serve("/generator.html", kGenerator);
    for (const char* path : {"/button.gif", "/start.gif"}) site.Serve(path, kPixel, "image/gif");
    const std::vector<std::string> firstLines = {"abc", "def", "ghi", "jkl", "mno"};
    for (const std::string& line : firstLines)
        site.Serve(QString::fromStdString("/slow/pic-" + line + ".gif"), kPixel, "image/gif");

    QtHiddenBrowsers browsers;
    QtTimers timers;
    curl::CurlDownloads downloads(timers);
    std::vector<maker::Result> results;
    bool finished = false;
    maker::Settings settings;
    settings.pages = 2;
    maker::Maker maker(
        {browsers, timers, downloads}, settings,
        [&](const maker::Result& result) { results.push_back(result); }, [&] { finished = true; });
    for (const std::string& line : firstLines)
        maker.Add({Text(site.Url("/generator.html").toStdString()), {Text(line), Text("x"), Text(), Text()}});

    ASSERT_TRUE(WaitUntil([&] { return finished; }, 60s));
    ASSERT_EQ(results.size(), firstLines.size());
    for (const maker::Result& result : results) EXPECT_TRUE(result.Made()) << maker::Describe(result);
    for (const std::string& line : firstLines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(site.Requested().count(QString::fromStdString("/slow/pic-" + line + ".gif")), 1);
    }
    EXPECT_EQ(site.Requested().count(QStringLiteral("/start.gif")), 0);
}

}  // namespace
}  // namespace plakaru::platform::qt
