// The program's browser engine: the plugin in the program's own installed folder.

#include "backends/qt/web_engine_plugin.h"
#include "program/program_web_engine.h"

namespace plakaru::program {

std::unique_ptr<platform::qt::WebEngineSource> ProgramWebEngine(platform::qt::BrowserRegistry& browsers,
                                                                platform::EventLoop& events) {
    return std::make_unique<platform::qt::WebEnginePlugin>(platform::qt::WebEnginePlugin::ProgramFolder(),
                                                           browsers, events);
}

}  // namespace plakaru::program
