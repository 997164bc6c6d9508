#pragma once
// The hidden browser. It is never shown, so its pages get no user interface of their own: no
// dialogs, no new windows, no downloads, no permissions. It loads http and https addresses only,
// and when its renderer process dies it opens the address it showed again.

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>

class QWebEngineProfile;

namespace plakaru::platform::qt {

// http and https: the only addresses the hidden browser loads.
bool IsWebAddress(const QUrl& address);

// For a sealed browser whose page has stopped answering (its main thread runs an endless
// script, say): ends its renderer process, after which the browser opens the page again. Such
// a renderer would otherwise keep the page for ever, since a new page of the same site is
// loaded by the same renderer. Other views are left alone.
void EndUnansweringRenderer(QWebEngineView& view);

class SealedBrowser : public QWebEngineView {
public:
    // Whether the page downloads the pictures it shows. A browser that never shows its page
    // has no use for them.
    enum class Pictures { Loaded, Blocked };

    explicit SealedBrowser(QWidget* parent, Pictures pictures = Pictures::Loaded);
    ~SealedBrowser() override;
    SealedBrowser(const SealedBrowser&) = delete;
    SealedBrowser& operator=(const SealedBrowser&) = delete;

    // Loads the address when it is a web address; any other address leaves the page as it is.
    void Open(const QUrl& address);

    // Hears every console message of the page's scripts, of every script world, in place of
    // dropping them.
    void ListenToConsole(std::function<void(const QString&)> listener);

    // Ends the page's renderer process, if it has one.
    void EndRenderer();

    // Called when a page has finished loading: true once after the page was opened again
    // after a renderer death, so that the caller tells the user then.
    bool TakeReopenedNotice();

    // The page's own profile, whose cookie store the picture download reads.
    [[nodiscard]] QWebEngineProfile& Profile() const { return *profile_; }

private:
    void ReopenAfterRendererDeath();

    QWebEngineProfile* profile_;  // the page's own, off the record; deleted after the page
    // The page made with the browser, whose console may be listened to.
    QWebEnginePage* sealedPage_ = nullptr;
    QUrl lastWebAddress_;  // the last http(s) address the page showed
    QElapsedTimer lastReopen_;
    bool reopening_ = false;  // opened again, not yet reported loaded
};

}  // namespace plakaru::platform::qt
