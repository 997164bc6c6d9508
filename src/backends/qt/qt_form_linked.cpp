// The form with a browser engine of its own, linked in: for the tests and tools that make a
// form by itself.

#include "backends/qt/linked_web_engine.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_form.h"

namespace plakaru::platform::qt {

namespace {

// The engine with the event loop its page driver waits on.
class OwnWebEngine final : public WebEngineSource {
public:
    explicit OwnWebEngine(BrowserRegistry& browsers) : engine_(browsers, events_) {}
    WebEngine& Engine() override { return engine_; }
    WebEngine* StartedEngine() override { return &engine_; }

private:
    QtEventLoop events_;
    LinkedWebEngine engine_;
};

}  // namespace

QtForm::QtForm(BrowserRegistry& browsers, Text generatorHome)
    : QtForm(browsers, std::move(generatorHome), std::make_unique<OwnWebEngine>(browsers)) {}

}  // namespace plakaru::platform::qt
