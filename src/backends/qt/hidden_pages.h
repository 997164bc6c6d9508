#pragma once
// Hidden browsers on Qt WebEngine for the maker: sealed browsers that live in no window, each
// driven by the page driver's script without waiting for its answers, and one-shot timers on
// the Qt event loop.

#include <QString>

#include "platform/hidden_browsers.h"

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
};

class QtTimers final : public Timers {
public:
    std::unique_ptr<Timer> Start(std::chrono::milliseconds after, std::function<void()> due) override;
};

}  // namespace plakaru::platform::qt
