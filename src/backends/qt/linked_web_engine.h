#pragma once
// The browser engine's part of the Qt backend on Qt WebEngine, as one object: what the plugin
// hands the program, and what tests and the other programs link in.

#include "backends/qt/browser_cookies.h"
#include "backends/qt/hidden_pages.h"
#include "backends/qt/page_driver.h"
#include "backends/qt/web_engine.h"

namespace plakaru::platform::qt {

// Before the first profile: the engine composites every page in software and makes no OpenGL
// context, since no browser of the program is ever on screen.
void PrepareSoftwareCompositing();

class LinkedWebEngine final : public WebEngine, public WebEngineSource {
public:
    // `browsers` and `events` must outlive the engine.
    LinkedWebEngine(BrowserRegistry& browsers, EventLoop& events);

    MadeBrowser MakeBrowser(QWidget* parent) override;
    PageDriver& Driver() override { return driver_; }
    HiddenBrowsers& HiddenPages() override { return hiddenPages_; }
    [[nodiscard]] std::vector<std::string> CookieFileLines() const override {
        return cookies_.CookieFileLines();
    }
    WebEngine& Engine() override { return *this; }
    WebEngine* StartedEngine() override { return this; }

private:
    int prepared_;  // before any member that may start the engine
    BrowserCookies cookies_;
    QtPageDriver driver_;
    QtHiddenBrowsers hiddenPages_{&cookies_};
};

}  // namespace plakaru::platform::qt
