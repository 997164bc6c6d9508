#include "backends/qt/sealed_browser.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <csignal>
#include <functional>
#include <utility>

#include "web/url_parts.h"

namespace plakaru::platform::qt {

namespace {

// A renderer that dies again this soon after the page was opened again is left dead: a page
// that kills its renderer on every load would otherwise be loaded for ever. Choosing a template
// opens a page again.
constexpr qint64 kReopenGapMs = 5000;

// Requests of the page's own making that reach no local file or other service.
bool IsPageResource(const QUrl& address) {
    const QString scheme = address.scheme();
    return IsWebAddress(address) || scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
           scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

// Stops every request of a page that is neither on the web nor made by the page itself, and,
// for a browser that shows no pictures, every picture request: a generator makes a picture for
// each request, and the picture is downloaded once, by us.
class WebOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    WebOnlyInterceptor(SealedBrowser::Pictures pictures, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent),
          blockPictures_(pictures == SealedBrowser::Pictures::Blocked) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!IsPageResource(info.requestUrl())) info.block(true);
        if (blockPictures_ && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage)
            info.block(true);
    }

private:
    bool blockPictures_;
};

// Every dialog is answered as dismissed without being shown; no window opens.
class SealedPage : public QWebEnginePage {
public:
    std::function<void(const QString&)> consoleListener;

    SealedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::quotaRequested, this,
                [](QWebEngineQuotaRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::selectClientCertificate, this,
                [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
        // A null authenticator cancels the request.
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                    *authenticator = QAuthenticator();
                });
        connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError refused = error;
            refused.rejectCertificate();
        });
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // The engine asks whether to leave a page that wants to keep the user through a confirm
    // with its own text. A page never keeps the hidden browser: that question is answered
    // "leave", every confirm of the page's own "cancel".
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        return message ==
               QCoreApplication::translate(
                   "QWebEnginePage",
                   "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    // Nothing is shown or kept; the owner may listen (the page driver tells through it).
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (consoleListener) consoleListener(message);
    }

    // What a page loads, by the rule every platform's browsers keep.
    bool acceptNavigationRequest(const QUrl& address, NavigationType, bool isMainFrame) override {
        return address.isValid() && web::MayLoadInPage(address.toEncoded().toStdString(), !isMainFrame);
    }
};

// Keeps a shared profile for as long as its parent lives.
class ProfileHold : public QObject {
public:
    ProfileHold(std::shared_ptr<QWebEngineProfile> profile, QObject* parent)
        : QObject(parent), profile_(std::move(profile)) {}

private:
    std::shared_ptr<QWebEngineProfile> profile_;
};

void SealSettings(QWebEngineSettings& settings) {
    const QWebEngineSettings::WebAttribute off[] = {
        QWebEngineSettings::LocalContentCanAccessFileUrls,
        QWebEngineSettings::LocalContentCanAccessRemoteUrls,
        QWebEngineSettings::JavascriptCanOpenWindows,
        QWebEngineSettings::JavascriptCanAccessClipboard,
        QWebEngineSettings::JavascriptCanPaste,
        QWebEngineSettings::FullScreenSupportEnabled,
        QWebEngineSettings::ScreenCaptureEnabled,
        QWebEngineSettings::PluginsEnabled,
        QWebEngineSettings::PdfViewerEnabled,
        QWebEngineSettings::AllowRunningInsecureContent,
        QWebEngineSettings::AllowGeolocationOnInsecureOrigins,
        QWebEngineSettings::AllowWindowActivationFromJavaScript,
        QWebEngineSettings::FocusOnNavigationEnabled,
        QWebEngineSettings::NavigateOnDropEnabled,
    };
    for (const auto attribute : off) settings.setAttribute(attribute, false);
    // Addresses of other schemes are never handed to another program of the system.
    settings.setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

}  // namespace

std::shared_ptr<QWebEngineProfile> MakeSealedProfile(SealedBrowser::Pictures pictures) {
    auto profile = std::make_shared<QWebEngineProfile>();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new WebOnlyInterceptor(pictures, profile.get()));
    QObject::connect(profile.get(), &QWebEngineProfile::downloadRequested, profile.get(),
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

bool IsWebAddress(const QUrl& address) {
    return address.isValid() && web::IsWebAddress(address.toEncoded().toStdString());
}

void EndUnansweringRenderer(QWebEngineView& view) {
    if (auto* browser = dynamic_cast<SealedBrowser*>(&view)) browser->EndRenderer();
}

SealedBrowser::SealedBrowser(QWidget* parent, Pictures pictures)
    : SealedBrowser(parent, MakeSealedProfile(pictures)) {}

SealedBrowser::SealedBrowser(QWidget* parent, std::shared_ptr<QWebEngineProfile> profile)
    : QWebEngineView(parent), profile_(profile.get()) {
    auto* page = new SealedPage(profile_, this);
    sealedPage_ = page;
    // The engine requires a page to go before its profile: the page's hold on the profile is a
    // child of the page, deleted once the page itself is gone.
    new ProfileHold(std::move(profile), page);
    SealSettings(*page->settings());
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);

    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& address) {
        if (IsWebAddress(address)) lastWebAddress_ = address;
    });
    // The engine is still taking the dead renderer down when it reports it: open the page again
    // once control is back in the event loop.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { QTimer::singleShot(0, this, [this] { ReopenAfterRendererDeath(); }); });
}

SealedBrowser::~SealedBrowser() = default;

void SealedBrowser::Open(const QUrl& address) {
    if (IsWebAddress(address)) setUrl(address);
}

void SealedBrowser::OnLoadFinished(QObject* context, std::function<void(bool)> loaded) {
    connect(this, &QWebEngineView::loadFinished, context, std::move(loaded));
}

void SealedBrowser::ListenToConsole(std::function<void(const QString&)> listener) {
    static_cast<SealedPage*>(sealedPage_)->consoleListener = std::move(listener);
}

void SealedBrowser::EndRenderer() {
    const qint64 renderer = page()->renderProcessPid();
    if (renderer > 0) ::kill(static_cast<pid_t>(renderer), SIGKILL);
}

bool SealedBrowser::TakeReopenedNotice() {
    const bool notice = reopening_;
    reopening_ = false;
    return notice;
}

void SealedBrowser::ReopenAfterRendererDeath() {
    if (lastReopen_.isValid() && lastReopen_.elapsed() < kReopenGapMs) return;
    const QUrl shown = IsWebAddress(url()) ? url() : lastWebAddress_;
    if (!shown.isValid()) return;
    lastReopen_.start();
    reopening_ = true;
    setUrl(shown);
}

}  // namespace plakaru::platform::qt
