#pragma once
// Hidden browsers on Qt WebEngine for the maker: sealed browsers that live in no window, each
// driven by the page driver's script without waiting for its answers (the maker's timers are
// in qt_timers.h). The pages of one QtHiddenBrowsers share one sealed profile, so that the
// engine runs the pages of one site in one renderer process (with the application's
// --process-per-site): a further page costs a page, not a renderer. In exchange a renderer that
// dies takes every page of that site with it (each page reports it; the maker replaces them),
// and the pages share their cookies and caches, as the tabs of one browser do. Each page keeps
// its own sealed settings and answers no dialog.

#include <QString>
#include <memory>

#include "backends/qt/qt_timers.h"
#include "platform/hidden_browsers.h"

class QWebEngineProfile;

namespace plakaru::platform::qt {

class BrowserCookies;

class QtHiddenBrowsers final : public HiddenBrowsers {
public:
    // With `cookies`, every page's cookies are kept there, for the picture download.
    explicit QtHiddenBrowsers(BrowserCookies* cookies = nullptr);
    std::unique_ptr<HiddenPage> MakePage(HiddenPageObserver& observer) override;

private:
    QString script_;
    BrowserCookies* cookies_;
    // Made with the first page: making a profile starts the browser engine.
    std::shared_ptr<QWebEngineProfile> profile_;
};

}  // namespace plakaru::platform::qt
