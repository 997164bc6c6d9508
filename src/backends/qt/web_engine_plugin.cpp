#include "backends/qt/web_engine_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

namespace plakaru::platform::qt {

WebEnginePlugin::WebEnginePlugin(QString folder, BrowserRegistry& browsers, EventLoop& events)
    : loader_(QDir(folder).filePath(QStringLiteral(PLAKARU_WEB_ENGINE_PLUGIN_FILE))),
      browsers_(browsers),
      events_(events) {
    // Unloading the engine's libraries while their threads and exit handlers remain would
    // crash the process at its end.
    loader_.setLoadHints(QLibrary::PreventUnloadHint);
}

WebEnginePlugin::~WebEnginePlugin() = default;

WebEngine& WebEnginePlugin::Engine() {
    if (engine_) return *engine_;
    auto* entry = qobject_cast<WebEnginePluginEntry*>(loader_.instance());
    if (entry != nullptr) engine_ = entry->Start(browsers_, events_);
    if (!engine_) {
        const QByteArray reason = loader_.errorString().toLocal8Bit();
        std::fprintf(stderr, "plakaru: cannot start the browser engine: %s\n", reason.constData());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    return *engine_;
}

QString WebEnginePlugin::ProgramFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(PLAKARU_WEB_ENGINE_FOLDER));
}

}  // namespace plakaru::platform::qt
