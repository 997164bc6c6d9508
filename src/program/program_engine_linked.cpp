// The browser engine linked in, for runs of the program's root inside tests and benchmarks.

#include "backends/qt/linked_web_engine.h"
#include "program/program_web_engine.h"

namespace plakaru::program {

std::unique_ptr<platform::qt::WebEngineSource> ProgramWebEngine(platform::qt::BrowserRegistry& browsers,
                                                                platform::EventLoop& events) {
    return std::make_unique<platform::qt::LinkedWebEngine>(browsers, events);
}

}  // namespace plakaru::program
