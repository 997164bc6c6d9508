#pragma once
// The browser engine as a plugin of the program, opened the first time a browser, the page
// driver or a hidden page is needed: for the program, once its loading window has been
// painted. Until then none of the engine's libraries is mapped.

#include <QPluginLoader>
#include <QString>
#include <memory>

#include "backends/qt/web_engine.h"

namespace plakaru::platform::qt {

class WebEnginePlugin final : public WebEngineSource {
public:
    // The plugin is looked for in `folder` only. `browsers` and `events` must outlive this.
    WebEnginePlugin(QString folder, BrowserRegistry& browsers, EventLoop& events);
    // The engine goes; its libraries stay loaded until the process ends, as the engine's own
    // threads and exit handlers require.
    ~WebEnginePlugin() override;
    WebEnginePlugin(const WebEnginePlugin&) = delete;
    WebEnginePlugin& operator=(const WebEnginePlugin&) = delete;

    // Opens the plugin and starts the engine the first time. A plugin that cannot be opened
    // ends the process with one line on standard error: the program cannot work without it.
    WebEngine& Engine() override;
    WebEngine* StartedEngine() override { return engine_.get(); }

    // The program's own installed folder of plugins: beside its executable, at the place the
    // build and the package put it. Never a folder from the environment or the working folder.
    static QString ProgramFolder();

private:
    QPluginLoader loader_;
    BrowserRegistry& browsers_;
    EventLoop& events_;
    std::unique_ptr<WebEngine> engine_;
};

// The page driver and the hidden pages of an engine that starts when first asked: the calls go
// to the engine's own, once the engine has started.
class EnginePageDriver final : public PageDriver {
public:
    explicit EnginePageDriver(WebEngineSource& engine) : engine_(engine) {}
    AttachResult Attach(NativeHandle browser) override { return engine_.Engine().Driver().Attach(browser); }
    bool SetInputValue(const Text& locator, const Text& value) override {
        return engine_.Engine().Driver().SetInputValue(locator, value);
    }
    bool ClickImage(const Text& locator) override { return engine_.Engine().Driver().ClickImage(locator); }
    Text GetImageSrc(const Text& locator) override { return engine_.Engine().Driver().GetImageSrc(locator); }

private:
    WebEngineSource& engine_;
};

class EngineHiddenPages final : public HiddenBrowsers {
public:
    explicit EngineHiddenPages(WebEngineSource& engine) : engine_(engine) {}
    std::unique_ptr<HiddenPage> MakePage(HiddenPageObserver& observer) override {
        return engine_.Engine().HiddenPages().MakePage(observer);
    }

private:
    WebEngineSource& engine_;
};

}  // namespace plakaru::platform::qt
