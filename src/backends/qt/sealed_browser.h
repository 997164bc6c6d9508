#pragma once
// The hidden browser. It is never shown, so its pages get no user interface of their own: no
// dialogs, no new windows, no downloads, no permissions. It loads http and https addresses only,
// and when its renderer process dies it opens the address it showed again.

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "backends/qt/web_engine.h"

class QWebEngineProfile;

namespace plakaru::platform::qt {

// http and https: the only addresses the hidden browser loads.
bool IsWebAddress(const QUrl& address);

// For a sealed browser whose page has stopped answering (its main thread runs an endless
// script, say): ends its renderer process, after which the browser opens the page again. Such
// a renderer would otherwise keep the page for ever, since a new page of the same site is
// loaded by the same renderer. Other views are left alone.
void EndUnansweringRenderer(QWebEngineView& view);

class SealedBrowser : public QWebEngineView, public BrowserControl {
public:
    // Whether the page downloads the pictures it shows. A browser that never shows its page
    // has no use for them.
    enum class Pictures { Loaded, Blocked };

    // With a profile of its own.
    explicit SealedBrowser(QWidget* parent, Pictures pictures = Pictures::Loaded);
    // With a profile it shares with other sealed browsers (MakeSealedProfile): their cookies,
    // caches and storage are one, and the engine lets pages of one site in one profile share a
    // renderer process. The profile goes with the last browser that holds it.
    SealedBrowser(QWidget* parent, std::shared_ptr<QWebEngineProfile> profile);
    ~SealedBrowser() override;
    SealedBrowser(const SealedBrowser&) = delete;
    SealedBrowser& operator=(const SealedBrowser&) = delete;

    // Loads the address when it is a web address; any other address leaves the page as it is.
    void Open(const QUrl& address) override;
    [[nodiscard]] QUrl Address() const override { return url(); }
    void OnLoadFinished(QObject* context, std::function<void(bool)> loaded) override;

    // Hears every console message of the page's scripts, of every script world, in place of
    // dropping them.
    void ListenToConsole(std::function<void(const QString&)> listener);

    // Ends the page's renderer process, if it has one.
    void EndRenderer();

    // Called when a page has finished loading: true once after the page was opened again
    // after a renderer death, so that the caller tells the user then.
    bool TakeReopenedNotice() override;

    // The page's own profile, whose cookie store the picture download reads.
    [[nodiscard]] QWebEngineProfile& Profile() const { return *profile_; }

private:
    void ReopenAfterRendererDeath();

    QWebEngineProfile* profile_;  // off the record, held by the page; released after the page
    // The page made with the browser, whose console may be listened to.
    QWebEnginePage* sealedPage_ = nullptr;
    QUrl lastWebAddress_;  // the last http(s) address the page showed
    QElapsedTimer lastReopen_;
    bool reopening_ = false;  // opened again, not yet reported loaded
};

// An off-the-record profile for sealed browsers: nothing of a page is kept on disk, nothing is
// downloaded, and only web addresses and the page's own resources are requested (with
// `Pictures::Blocked`, no pictures either).
std::shared_ptr<QWebEngineProfile> MakeSealedProfile(SealedBrowser::Pictures pictures);

}  // namespace plakaru::platform::qt
