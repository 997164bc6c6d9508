// The entry of the browser engine's plugin: the one symbol the program looks up in it.

#include <QObject>
#include <QtPlugin>

#include "backends/qt/linked_web_engine.h"
#include "backends/qt/web_engine.h"

namespace plakaru::platform::qt {

class WebEnginePluginRoot final : public QObject, public WebEnginePluginEntry {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PLAKARU_WEB_ENGINE_PLUGIN_IID)
    Q_INTERFACES(plakaru::platform::qt::WebEnginePluginEntry)

public:
    std::unique_ptr<WebEngine> Start(BrowserRegistry& browsers, EventLoop& events) override {
        return std::make_unique<LinkedWebEngine>(browsers, events);
    }
};

}  // namespace plakaru::platform::qt

#include "web_engine_plugin_entry.moc"
