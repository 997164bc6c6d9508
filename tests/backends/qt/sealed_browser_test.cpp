// The hidden browser of MainWindow against hostile pages served from loopback: nothing shows,
// opens, downloads, is granted or leaves the web, a dead renderer is replaced, a page that never
// answers holds nothing up, and a generate on each page still works afterwards.

#include "backends/qt/sealed_browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/layouts.h"
#include "fakes/fake_platform.h"
#include "loopback_pages.h"
#include "picture/generate.h"
#include "picture/main_window_controls.h"
#include "picture/preview.h"
#include "backends/qt/page_driver.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_form.h"
#include "qt_test_support.h"
#include "text/system_texts.h"

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;
using platform::EventKind;

constexpr auto kAnswerLimit = 3000ms;

// The generator part of every fixture page: the make image points the preview at an address
// made of the four field values.
const QByteArray kGeneratorPart =
    "<input id=text1 type=text><input id=text2 type=text><input id=text3 type=text><input id=text4 type=text>"
    "<img id=btnmake src=/btnmake.gif onclick=\"document.getElementById('previewimg').src = '/picture?' + "
    "[text1.value, text2.value, text3.value, text4.value].join('-')\">"
    "<img id=previewimg src=/previewimg.gif>";

QByteArray Page(const QByteArray& body) {
    return "<!doctype html><html><head><meta charset=utf-8>"
           "<script>var log = []; function record(x) { log.push(String(x)); }</script></head><body>" +
           kGeneratorPart + body + "</body></html>";
}

// Records each call and how long it took.
class TimedPageDriver : public platform::PageDriver {
public:
    explicit TimedPageDriver(platform::PageDriver& inner) : inner_(inner) {}
    std::vector<std::pair<std::string, qint64>> calls;

    template <typename Call>
    auto Timed(std::string name, Call call) {
        QElapsedTimer clock;
        clock.start();
        auto result = call();
        calls.emplace_back(std::move(name), clock.elapsed());
        return result;
    }

    platform::AttachResult Attach(platform::NativeHandle browser) override {
        return Timed("Attach", [&] { return inner_.Attach(browser); });
    }
    bool SetInputValue(const Text& locator, const Text& value) override {
        return Timed("SetInputValue " + locator.str(), [&] { return inner_.SetInputValue(locator, value); });
    }
    bool ClickImage(const Text& locator) override {
        return Timed("ClickImage", [&] { return inner_.ClickImage(locator); });
    }
    Text GetImageSrc(const Text& locator) override {
        return Timed("GetImageSrc", [&] { return inner_.GetImageSrc(locator); });
    }

private:
    platform::PageDriver& inner_;
};

class SealedBrowserTest : public ::testing::Test {
protected:
    SealedBrowserTest() {
        form.SetBrowserReopenedNotice(std::string(picture::kStatusLine.control),
                                      Text(texts::kStatusBrowserReopened));
        form.CreateWindow(app::MainWindowLayout(), {{"超文本浏览框1", EventKind::PageLoaded, [this] {
                                                         ++loads;
                                                         picture::OnPageLoaded(ctx);
                                                     }}});
        form.SetVisible({kMainWindow, {}}, true);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) known.insert(widget);
        }
        // Any other window that shows up is noted and closed, so that a shown dialog fails the
        // test instead of holding it up.
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible() || known.contains(widget)) continue;
                shown.push_back(widget->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
                widget->close();
            }
        });
        watcher.start();
        QObject::connect(Browser()->page(), &QWebEnginePage::urlChanged,
                         [this](const QUrl& address) { shownAddresses << address.toString(); });
    }

    platform::qt::SealedBrowser* Browser() {
        return ControlOf<platform::qt::SealedBrowser>(form, kMainWindow, "超文本浏览框1");
    }

    // Opens a page as choosing a template does and waits until it has loaded.
    bool Open(const QString& path) {
        const int before = loads;
        form.Navigate(picture::kBrowser, Text(site.Url(path).toStdString()));
        return WaitUntil([&] { return loads > before && !Browser()->page()->isLoading(); });
    }

    // Types four lines and presses 生成: true when the page made its picture from them and the
    // preview read fetched it.
    ::testing::AssertionResult GenerateWorks() {
        const std::string lines[] = {"one", "two", "three", "four"};
        for (std::size_t i = 0; i < 4; ++i) form.SetText(picture::kTextLines[i], Text(lines[i]));
        web.requests.clear();
        picture::GeneratePicture(ctx);
        if (web.requests.empty()) return ::testing::AssertionFailure() << "no preview was read";
        const std::string path = web.requests.back().path;
        if (path != "/picture?one-two-three-four")
            return ::testing::AssertionFailure() << "the preview read fetched " << path;
        return ::testing::AssertionSuccess();
    }

    // An expression's value in the page's own script world.
    QVariant Evaluate(const QString& expression) {
        auto answer = std::make_shared<std::optional<QVariant>>();
        Browser()->page()->runJavaScript(expression, QWebEngineScript::MainWorld,
                                         [answer](const QVariant& value) { *answer = value; });
        WaitUntil([&] { return answer->has_value(); });
        return answer->value_or(QVariant());
    }

    [[nodiscard]] bool Asked(const QString& path) const { return site.Requested().contains(path); }

    LoopbackPages site;
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtEventLoop events;
    platform::qt::QtForm form{browsers, Text()};
    platform::qt::QtPageDriver realDriver{browsers, events, kAnswerLimit,
                                          platform::qt::EndUnansweringRenderer};
    TimedPageDriver driver{realDriver};
    fakes::FakePlatform fakes;
    fakes::FakeWeb& web = fakes.web;
    Context ctx{form,        events,      fakes.messages, web,       driver, fakes.moduleLoader,
                fakes.files, fakes.clock, fakes.settings, fakes.skin, fakes.fileDialogs};
    int loads = 0;
    std::set<QWidget*> known;
    QTimer watcher;
    std::vector<std::string> shown;  // classes of the windows that showed up
    QStringList shownAddresses;      // every address the page showed
};

// What the page's script learns when it asks for each thing; the page records "what:answer".
const struct {
    const char* what;
    const char* answer;
} kRefusals[] = {
    {"alert", "undefined"},      {"confirm", "false"},
    {"prompt", "null"},          {"open", "null"},
    {"geolocation", "1"},  // PERMISSION_DENIED
    {"notifications", "denied"}, {"clipboard", "NotAllowedError"},
    {"fullscreen", "TypeError"},
};

const QByteArray kHostileScript = R"~(
<a id=blank href=/blank.html target=_blank>new tab</a>
<a id=download href=/download.bin download>download</a>
<input id=file type=file>
<iframe id=frame src="data:text/html,<img src=ORIGIN/data-frame-ran>"></iframe>
<iframe src=/password></iframe>
<div id=cover style="position:fixed;left:0;top:0;width:100%;height:100%"></div>
<script>
// Records a promise's outcome: the value it gives, or the name of the error it fails with.
function answer(what) {
    return function (x) { record(what + ':' + (x && x.name !== undefined ? x.name : x)); };
}
record('alert:' + alert('a'));
record('confirm:' + confirm('c'));
record('prompt:' + prompt('p', 'default'));
record('open:' + window.open('/popup.html'));
document.getElementById('blank').click();
document.getElementById('download').click();
// Once the user has clicked, leaving the page would ask whether to stay.
window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };
navigator.geolocation.getCurrentPosition(function () { record('geolocation:granted'); },
                                         function (e) { record('geolocation:' + e.code); });
Notification.requestPermission().then(answer('notifications'));
// With the user's click: what a page may only do in answer to one.
document.getElementById('cover').onclick = function () {
    document.getElementById('file').click();  // a file chooser
    window.open('/gesture-popup.html');
    navigator.clipboard.readText().then(answer('clipboard'), answer('clipboard'));
    document.documentElement.requestFullscreen().then(answer('fullscreen'), answer('fullscreen'));
    document.getElementById('cover').style.display = 'none';
};
</script>)~";

TEST_F(SealedBrowserTest, AHostilePageGetsNothingShownOpenedLoadedOrGrantedAndGenerateStillWorks) {
    QTemporaryDir downloads;
    QWebEngineProfile* profile = Browser()->page()->profile();
    profile->setDownloadPath(downloads.path());
    std::vector<QPointer<QWebEngineDownloadRequest>> downloadRequests;
    QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                     [&](QWebEngineDownloadRequest* request) { downloadRequests.emplace_back(request); });
    site.Serve("/hostile.html", Page(QByteArray(kHostileScript).replace("ORIGIN", site.Url("").toUtf8())));
    site.Serve("/download.bin", "bytes", "application/octet-stream");
    site.Respond("/password", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"sealed\"");
    ASSERT_TRUE(Open("/hostile.html"));

    // The user's click on the page (which the program never gives, the browser being hidden).
    QWidget* input = Browser()->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));

    const auto logged = [&] { return Evaluate("log.join('\\n')").toString().split(QLatin1Char('\n')); };
    // A request left unanswered never comes to the log; the rows below then tell which.
    WaitUntil([&] { return logged().size() >= static_cast<qsizetype>(std::size(kRefusals)); });
    const QStringList log = logged();
    for (const auto& row : kRefusals) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(log.contains(QString::fromUtf8(row.what) + ':' + QString::fromUtf8(row.answer)))
            << log.join(QLatin1Char(' ')).toStdString();
    }

    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_TRUE(Asked(QStringLiteral("/password")));
    for (const char* path : {"/popup.html", "/gesture-popup.html", "/blank.html", "/data-frame-ran"}) {
        EXPECT_FALSE(Asked(QString::fromLatin1(path))) << path;
    }
    ASSERT_FALSE(downloadRequests.empty()) << "the download link was not followed at all";
    for (const auto& request : downloadRequests) {
        if (request) {
            EXPECT_EQ(request->state(), QWebEngineDownloadRequest::DownloadCancelled);
        }
    }
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
    EXPECT_EQ(Browser()->url(), QUrl(site.Url("/hostile.html")));

    EXPECT_TRUE(GenerateWorks());
    // The page cannot keep the browser: choosing another template leaves it.
    site.Serve("/generator.html", Page(""));
    EXPECT_TRUE(Open("/generator.html"));
    EXPECT_EQ(Browser()->url(), QUrl(site.Url("/generator.html")));
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(SealedBrowserTest, OnlyWebAddressesAreLoaded) {
    QTemporaryDir dir;
    const QString local = QDir(dir.path()).filePath(QStringLiteral("local.html"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>a local file");
    }
    const QString localUrl = QUrl::fromLocalFile(local).toString();
    site.Serve("/generator.html", Page(""));
    site.Respond("/redirect-to-file", "HTTP/1.1 302 Found\r\nLocation: " + localUrl.toUtf8());
    // A page that goes on to an address, and then to /moved-on.html: the second navigation comes
    // after the first has been decided, so the page having moved on is the first one's outcome.
    const auto leadingTo = [](const QByteArray& address) {
        return Page("<script>location.href = " + address +
                    ";\nsetTimeout(function () { location.href = '/moved-on.html'; }, 0);</script>");
    };
    site.Serve("/moved-on.html", Page(""));
    site.Serve("/links-to-file.html", leadingTo("'" + localUrl.toUtf8() + "'"));
    // A document the page makes itself: the engine lets a page open it, only the seal stops it.
    site.Serve(
        "/links-to-blob.html",
        leadingTo("URL.createObjectURL(new Blob(['<p>blob<img src=\"/blob-ran\">'], {type: 'text/html'}))"));
    // Every navigation the seal let through to the engine.
    QStringList passed;
    QObject::connect(Browser()->page(), &QWebEnginePage::navigationRequested,
                     [&](QWebEngineNavigationRequest& request) { passed << request.url().toString(); });
    std::vector<std::pair<QWebEngineLoadingInfo::LoadStatus, QUrl>> ended;
    QObject::connect(Browser()->page(), &QWebEnginePage::loadingChanged,
                     [&](const QWebEngineLoadingInfo& info) {
                         if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                             ended.emplace_back(info.status(), info.url());
                     });

    enum class Outcome {
        RefusedAtOnce,  // the page stays as it was
        LoadFails,      // the address itself ends in a failed load
        PageMovesOn,    // the page's own navigation goes nowhere; it moves on to /moved-on.html
    };
    // A marker path is asked for only if script in the address ran after all.
    const struct {
        QString address;
        Outcome outcome;
        const char* marker;
    } kAddresses[] = {
        {localUrl, Outcome::RefusedAtOnce, nullptr},
        {"javascript:void(location.href='" + site.Url("/javascript-ran") + "')", Outcome::RefusedAtOnce,
         "/javascript-ran"},
        {QStringLiteral("data:text/html,<p>data"), Outcome::RefusedAtOnce, nullptr},
        {QStringLiteral("ftp://127.0.0.1:%1/ftp").arg(site.Port()), Outcome::RefusedAtOnce, nullptr},
        {QStringLiteral("about:blank"), Outcome::RefusedAtOnce, nullptr},
        {QStringLiteral("chrome://version"), Outcome::RefusedAtOnce, nullptr},
        {site.Url("/redirect-to-file"), Outcome::LoadFails, nullptr},
        {site.Url("/links-to-file.html"), Outcome::PageMovesOn, nullptr},
        {site.Url("/links-to-blob.html"), Outcome::PageMovesOn, "/blob-ran"},
    };
    for (const auto& row : kAddresses) {
        SCOPED_TRACE(row.address.toStdString());
        ASSERT_TRUE(Open("/generator.html"));
        const QUrl before = Browser()->url();
        ended.clear();
        passed.clear();
        form.Navigate(picture::kBrowser, Text(row.address.toStdString()));
        switch (row.outcome) {
            case Outcome::RefusedAtOnce:
                EXPECT_EQ(Browser()->url(), before);
                EXPECT_FALSE(Browser()->page()->isLoading());
                break;
            case Outcome::LoadFails:
                EXPECT_TRUE(WaitUntil([&] {
                    return !Browser()->page()->isLoading() &&
                           std::any_of(ended.begin(), ended.end(), [&](const auto& load) {
                               return load.second == QUrl(row.address) &&
                                      load.first == QWebEngineLoadingInfo::LoadFailedStatus;
                           });
                }));
                break;
            case Outcome::PageMovesOn:
                EXPECT_TRUE(WaitUntil([&] {
                    return Browser()->url() == QUrl(site.Url("/moved-on.html")) &&
                           !Browser()->page()->isLoading();
                }));
                break;
        }
        for (const QString& address : passed) {
            EXPECT_TRUE(platform::qt::IsWebAddress(QUrl(address))) << address.toStdString();
        }
        if (row.marker != nullptr) {
            EXPECT_FALSE(Asked(QString::fromLatin1(row.marker)));
        }
    }
    for (const QString& address : shownAddresses) {
        EXPECT_TRUE(platform::qt::IsWebAddress(QUrl(address))) << address.toStdString();
    }
    EXPECT_TRUE(GenerateWorks());
}

TEST_F(SealedBrowserTest, ADeadRendererIsReplacedThePageOpenedAgainAndTheStatusLineSaysSo) {
    site.Serve("/generator.html", Page(""));
    ASSERT_TRUE(Open("/generator.html"));
    ASSERT_TRUE(GenerateWorks());
    const qint64 renderer = Browser()->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);

    ::kill(static_cast<pid_t>(renderer), SIGKILL);
    ASSERT_TRUE(WaitUntil(
        [&] { return form.GetText(picture::kStatusLine) == Text(texts::kStatusBrowserReopened); }, 30s));
    EXPECT_EQ(site.Requested().count(QStringLiteral("/generator.html")), 2);
    EXPECT_NE(Browser()->page()->renderProcessPid(), renderer);
    EXPECT_EQ(Browser()->url(), QUrl(site.Url("/generator.html")));
    EXPECT_TRUE(GenerateWorks());
}

TEST_F(SealedBrowserTest, APageThatStopsAnsweringHoldsUpNeitherTheWindowNorAGenerateAndIsReplaced) {
    // Its first field's key-up handler never returns: the renderer stops answering mid-generate.
    site.Serve("/hanging.html", Page("<script>text1.onkeyup = function () { for (;;) {} };</script>"));
    ASSERT_TRUE(Open("/hanging.html"));
    const qint64 renderer = Browser()->page()->renderProcessPid();
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(50);

    form.SetText(picture::kTextLines[0], Text("one"));
    picture::GeneratePicture(ctx);
    ticker.stop();

    // The read at the generate's end says how it went; the page's picture is no concern here.
    const std::set<Text> readEnds = {Text(texts::kStatusRead), Text(texts::kStatusReadNoTemplate),
                                     Text(texts::kStatusReadNoPicture), Text(texts::kStatusReadUnreachable),
                                     Text(texts::kStatusReadNotAPicture)};
    EXPECT_TRUE(readEnds.contains(form.GetText(picture::kStatusLine))) << "the generate ran to its end";
    int waitedOut = 0;
    for (const auto& [call, ms] : driver.calls) {
        SCOPED_TRACE(call);
        EXPECT_LT(ms, kAnswerLimit.count() + 2000) << "a call outlived its bound";
        if (ms >= kAnswerLimit.count() / 2) ++waitedOut;
    }
    EXPECT_EQ(waitedOut, 1) << "only the field whose handler hangs waits out its bound";
    EXPECT_LT(longestGap, kAnswerLimit.count() / 2) << "the window stopped handling events";

    // The stuck renderer was ended and the page opened again in a new one, so another page of
    // the same site loads and generates.
    EXPECT_TRUE(WaitUntil([&] { return Browser()->page()->renderProcessPid() > 0; }));
    EXPECT_NE(Browser()->page()->renderProcessPid(), renderer);
    site.Serve("/generator.html", Page(""));
    ASSERT_TRUE(Open("/generator.html"));
    EXPECT_TRUE(GenerateWorks());
}

}  // namespace
}  // namespace plakaru::testing
