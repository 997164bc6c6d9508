#pragma once
// The browser engine's part of the Qt backend, as the rest of the backend sees it: the sealed
// browsers, the page driver, the maker's hidden pages and the cookies they all hold. The
// program opens it as a plugin once its first window is on screen (WebEnginePlugin), so the
// engine's libraries are neither mapped nor relocated before that window; tests and the other
// programs link it in (LinkedWebEngine). Nothing here names an engine type.

#include <QObject>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/hidden_browsers.h"
#include "platform/page_driver.h"

namespace plakaru::platform::qt {

class BrowserRegistry;

// A sealed browser as the form drives it.
class BrowserControl {
public:
    // Loads the address when it is a web address; any other leaves the page as it is.
    virtual void Open(const QUrl& address) = 0;
    [[nodiscard]] virtual QUrl Address() const = 0;
    // `loaded` hears every page that finished loading (false: it failed), while `context` lives.
    virtual void OnLoadFinished(QObject* context, std::function<void(bool)> loaded) = 0;
    // True once after the page was opened again after its renderer died.
    virtual bool TakeReopenedNotice() = 0;

protected:
    ~BrowserControl() = default;
};

// A browser just made: the widget, and the same browser as the form drives it. The control
// lives as long as the widget.
struct MadeBrowser {
    QWidget* widget = nullptr;
    BrowserControl* control = nullptr;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // A sealed browser inside `parent` that loads its pictures, unloaded; its cookies are kept
    // with the others.
    virtual MadeBrowser MakeBrowser(QWidget* parent) = 0;
    // The page driver on the browsers of the registry, and the maker's hidden pages.
    virtual PageDriver& Driver() = 0;
    virtual HiddenBrowsers& HiddenPages() = 0;
    // The cookies of every browser and hidden page, as lines of a Netscape cookie file.
    [[nodiscard]] virtual std::vector<std::string> CookieFileLines() const = 0;
};

// Where the backend gets the engine from when it first needs it.
class WebEngineSource {
public:
    virtual ~WebEngineSource() = default;
    // Starts the engine the first time.
    virtual WebEngine& Engine() = 0;
    // The engine once started, else null.
    virtual WebEngine* StartedEngine() = 0;
};

// What the engine's plugin gives: the engine, started on the program's browser registry and
// event loop, which must outlive it.
class WebEnginePluginEntry {
public:
    virtual ~WebEnginePluginEntry() = default;
    virtual std::unique_ptr<WebEngine> Start(BrowserRegistry& browsers, EventLoop& events) = 0;
};

}  // namespace plakaru::platform::qt

#define PLAKARU_WEB_ENGINE_PLUGIN_IID "org.plakaru.WebEngine/1"
Q_DECLARE_INTERFACE(plakaru::platform::qt::WebEnginePluginEntry, PLAKARU_WEB_ENGINE_PLUGIN_IID)
