#include "backends/qt/hidden_pages.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include "backends/qt/browser_cookies.h"
#include "backends/qt/page_script.h"
#include "backends/qt/sealed_browser.h"

namespace plakaru::platform::qt {

namespace {

// What the page driver's watch writes on the console when the watched image's address changes.
constexpr char kImageAddressChanged[] = "plakaru:image-address-changed";

// Every call rebuilds the document list first: the page may have changed since the last.
QJsonObject LocatorCall(const char* operation, const Text& locator) {
    QJsonObject call = qt::LocatorCall(operation, locator);
    call.insert(QStringLiteral("attach"), true);
    return call;
}

class QtHiddenPage final : public HiddenPage {
public:
    QtHiddenPage(HiddenPageObserver& observer, const QString& script,
                 std::shared_ptr<QWebEngineProfile> profile)
        : observer_(observer), script_(script), alive_(std::make_shared<bool>(true)) {
        // No parent and never shown: the browser lives in no window; its profile loads no pictures.
        browser_ = new SealedBrowser(nullptr, std::move(profile));
        QWebEnginePage* page = browser_->page();
        const std::weak_ptr<bool> alive = alive_;
        QObject::connect(page, &QWebEnginePage::loadFinished, browser_, [this, alive](bool loaded) {
            if (!alive.expired()) observer_.PageLoaded(loaded);
        });
        // The driver's watch tells of a new preview address on the page's console. Anything
        // on the page could write the same line; it only makes the owner read the image again.
        browser_->ListenToConsole([this, alive](const QString& message) {
            if (message != QLatin1String(kImageAddressChanged)) return;
            QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
                if (!alive.expired()) observer_.ImageAddressChanged();
            });
        });
        // The engine is still taking the dead renderer down when it reports it: tell the owner
        // once control is back in the event loop, so that it may drop this page.
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, browser_, [this, alive] {
            QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
                if (!alive.expired()) observer_.RendererGone();
            });
        });
    }

    ~QtHiddenPage() override {
        alive_.reset();
        if (browser_.isNull()) return;
        browser_->page()->disconnect(browser_);
        browser_->page()->triggerAction(QWebEnginePage::Stop);
        // The owner may drop the page from inside one of its answers.
        browser_->deleteLater();
    }

    void Open(const Text& address) override {
        if (browser_) browser_->Open(QUrl(ToUnicode(address)));
    }

    void SetInputValue(const Text& locator, const Text& value, std::function<void(bool)> done) override {
        QJsonObject call = LocatorCall("setInputValue", locator);
        call.insert(QStringLiteral("text"), ToUnicode(value));
        Run(call, [done = std::move(done)](const QVariant& answer) { done(answer.toBool()); });
    }

    void ClickImage(const Text& locator, std::function<void(bool)> done) override {
        Run(LocatorCall("clickImage", locator),
            [done = std::move(done)](const QVariant& answer) { done(answer.toBool()); });
    }

    void ReadImage(const Text& locator, std::function<void(const ImageState&)> done) override {
        Run(LocatorCall("getImageState", locator),
            [done = std::move(done)](const QVariant& answer) { done(StateOf(answer.toMap())); });
    }

    void WatchImage(const Text& locator, std::function<void(const ImageState&)> done) override {
        QJsonObject call = LocatorCall("watchImage", locator);
        call.insert(QStringLiteral("tell"), QStringLiteral("console"));
        Run(call, [done = std::move(done)](const QVariant& answer) {
            const QVariantMap fields = answer.toMap();
            ImageState state = StateOf(fields);
            const QString watching = fields.value(QStringLiteral("watching")).toString();
            state.watched = !watching.isEmpty() && watching != QLatin1String("none");
            done(state);
        });
    }

private:
    static ImageState StateOf(const QVariantMap& fields) {
        ImageState state;
        state.found = fields.value(QStringLiteral("found")).toBool();
        state.src = ToText(fields.value(QStringLiteral("src")).toString());
        state.loaded = fields.value(QStringLiteral("loaded")).toBool();
        return state;
    }

    // The answer comes later from the event loop; none comes when the renderer dies first, and
    // none reaches a page that is gone.
    void Run(const QJsonObject& call, std::function<void(const QVariant&)> done) {
        if (browser_.isNull() || script_.isEmpty()) return;
        const std::weak_ptr<bool> alive = alive_;
        browser_->page()->runJavaScript(DriverCallScript(script_, call), QWebEngineScript::ApplicationWorld,
                                        [alive, done = std::move(done)](const QVariant& answer) {
                                            if (!alive.expired()) done(answer);
                                        });
    }

    HiddenPageObserver& observer_;
    const QString& script_;
    std::shared_ptr<bool> alive_;
    QPointer<SealedBrowser> browser_;
};

}  // namespace

QtHiddenBrowsers::QtHiddenBrowsers(BrowserCookies* cookies)
    : script_(ReadDriverScript()), cookies_(cookies) {}

std::unique_ptr<HiddenPage> QtHiddenBrowsers::MakePage(HiddenPageObserver& observer) {
    if (script_.isEmpty()) return nullptr;
    if (!profile_) {
        profile_ = MakeSealedProfile(SealedBrowser::Pictures::Blocked);
        if (cookies_ != nullptr) cookies_->Watch(*profile_);
    }
    return std::make_unique<QtHiddenPage>(observer, script_, profile_);
}

}  // namespace plakaru::platform::qt
