// The composition root: builds the platform objects and the context the handlers receive,
// binds the handlers, and runs the program. Nothing else in the program holds global state.

#include <QApplication>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "platform/linux/gbk_codec.h"
#include "platform/qt/browser_registry.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_message_boxes.h"

namespace {

using namespace plakaru;

// ---- Placeholders, replaced at integration by the backends of the other branches ---------------

// Replaced at integration by CurlInternetClient: until then every request fails like an
// unreachable host, so the catalogue stays empty and the version check ends the run.
class PlaceholderInternetClient : public platform::InternetClient {
public:
    platform::InternetHandle Open(const Text&, platform::AccessType, const Text&, std::uint32_t) override { return 0; }
    platform::InternetHandle Connect(platform::InternetHandle, const Text&, int) override { return 0; }
    platform::InternetHandle OpenRequest(platform::InternetHandle, const Text&, const Text&, const Text&,
                                         std::uint32_t) override {
        return 0;
    }
    bool SetOption(platform::InternetHandle, platform::InternetOption, std::uint32_t) override { return false; }
    bool SendRequest(platform::InternetHandle, const Text&, const Bytes&) override { return false; }
    bool ReadFile(platform::InternetHandle, char*, std::size_t, std::size_t& read) override {
        read = 0;
        return false;
    }
    bool QueryRawHeaders(platform::InternetHandle, char*, std::size_t) override { return false; }
    void CloseHandle(platform::InternetHandle) override {}
};

// Replaced at integration by QtPageDriver: attaches to nothing.
class PlaceholderPageDriver : public platform::PageDriver {
public:
    platform::AttachResult Attach(platform::NativeHandle) override { return {}; }
    bool SetInputValue(const Text&, const Text&) override { return false; }
    bool ClickImage(const Text&) override { return false; }
    Text GetImageSrc(const Text&) override { return {}; }
};

// Replaced at integration by MemoryModuleLoader: loads nothing, so no skin is attached.
class PlaceholderModuleLoader : public platform::ModuleLoader {
public:
    bool Load(const Bytes&) override { return false; }
    [[nodiscard]] std::uintptr_t GetExport(const Text&) const override { return 0; }
    bool Unload() override { return true; }
};

// Replaced at integration by PosixFiles: writes nothing.
class PlaceholderFiles : public platform::Files {
public:
    [[nodiscard]] Text ProgramFolder() const override { return {}; }
    bool WriteFileReplacing(const Text&, const Bytes&) override { return false; }
};

// ---- Failures outside the program's described behaviour -----------------------------------

[[noreturn]] void Fail(const char* reason) {
    std::fprintf(stderr, "plakaru: %s\n", reason);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// While the windowing system comes up, Qt's own chatter is held back and a fatal error (no
// display, no usable platform plugin) becomes one clear line.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) Fail("cannot open a window: no display is available");
}

// The browser engine ends the process itself when it cannot start (as root, it refuses to run
// with its sandbox on). Any exit before the program has finished comes from there.
bool finished = false;

void ReportEngineExit() {
    if (!finished) {
        std::fputs("plakaru: the browser engine could not start (as root it needs its sandbox switched off)\n", stderr);
    }
}

Settings CompiledSettings() {
    return {Text(platform::Utf8ToGbk(PLAKARU_SITE_HOST)), Text(platform::Utf8ToGbk(PLAKARU_GENERATOR_HOME))};
}

// The handlers of the catalogue and picture layers, bound at integration: each becomes
// `[&ctx] { LoadCatalogue(ctx); }` and so on. Until then they are empty, which does nothing.
app::Handlers FeatureHandlers(Context& /*ctx*/) { return {}; }

int RunPlakaru() {
    // Qt sees no argument of ours: the program reads no command line.
    int qtArgc = 1;
    char programName[] = "plakaru";
    char* qtArgv[] = {programName, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(previous);

    std::atexit(ReportEngineExit);
    platform::qt::QtEventLoop events;
    platform::qt::QtMessageBoxes messages(events);
    platform::qt::SystemClock clock;
    platform::qt::BrowserRegistry browsers;
    const Settings settings = CompiledSettings();
    platform::qt::QtForm form(browsers, settings.generatorHome);
    PlaceholderInternetClient internet;
    PlaceholderFiles files;

    // The two process-wide objects: the library loader first, then the page driver; at the end
    // the loader goes first (unloading the skin library), then the page driver.
    auto moduleLoader = std::make_unique<PlaceholderModuleLoader>();
    auto pageDriver = std::make_unique<PlaceholderPageDriver>();
    // The skin library image and skin data are embedded by the skin library's build.
    Context ctx{form, events, messages, internet, *pageDriver, *moduleLoader, files, clock, settings, SkinResources{}};
    const int status = app::RunProgram(ctx, FeatureHandlers(ctx));
    moduleLoader.reset();
    pageDriver.reset();
    finished = true;
    return status;
}

}  // namespace

int main() { return RunPlakaru(); }
