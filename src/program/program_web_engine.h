#pragma once
// The browser engine of the program's run, chosen when the program is linked: the program opens
// it as a plugin after its first window (plakaru_program_engine_plugin); the end-to-end tests
// and benchmarks that run the program's root link it in (plakaru_program_engine_linked).

#include <memory>

#include "backends/qt/browser_registry.h"
#include "backends/qt/web_engine.h"
#include "platform/event_loop.h"

namespace plakaru::program {

// `browsers` and `events` must outlive the engine. The engine starts when first asked for.
std::unique_ptr<platform::qt::WebEngineSource> ProgramWebEngine(platform::qt::BrowserRegistry& browsers,
                                                                platform::EventLoop& events);

}  // namespace plakaru::program
