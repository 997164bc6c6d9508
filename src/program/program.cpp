#include "program/program.h"

#include <malloc.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/settings_file.h"
#include "app/startup.h"
#include "backends/posix/memory_module_loader.h"
#include "backends/posix/posix_files.h"
#include "backends/qt/application_arguments.h"
#include "backends/qt/browser_registry.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/dialog_button_icons.h"
#include "backends/qt/handed_files.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_file_dialogs.h"
#include "backends/qt/qt_form.h"
#include "backends/qt/qt_message_boxes.h"
#include "backends/qt/qt_timers.h"
#include "backends/qt/qt_translations.h"
#include "backends/qt/startup_reports.h"
#include "backends/qt/web_engine_plugin.h"
#include "gallery/all_templates.h"
#include "picture/main_window_controls.h"
#include "platform/gbk_codec.h"
#include "platform/settings_file_lookup.h"
#include "program/feature_handlers.h"
#include "program/program_http_client.h"
#include "program/program_web_engine.h"
#include "text/system_texts.h"

namespace plakaru::program {
namespace {

// While the windowing system comes up, a fatal error (no display, no usable platform plugin)
// becomes one clear line instead of Qt's own report and an abort.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    std::fputs("plakaru: cannot open a window: no display is available\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

int RunPlakaru(const Settings& compiled, const Hooks& hooks, SettingsFileUse settingsFile) {
    // Qt sees no argument of ours: the program reads no command line.
    char programName[] = "plakaru";
    platform::qt::ApplicationArguments qtArguments(programName);
    // The browsers are never on screen: their pages are composited in software (the engine sees
    // to that when it starts), and the program makes no OpenGL context.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    platform::qt::QuietStartupReports();
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(qtArguments.Count(), qtArguments.Values());
    qInstallMessageHandler(previous);
    // Docks group the windows under the desktop entry's icon; Qt's own texts (standard buttons,
    // file dialogs) come in the user's language.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLAKARU_DESKTOP_ID));
    const platform::qt::QtTranslations qtTranslations;
    // Message boxes and every other text outside the layouts in the layouts' own face: Chinese
    // text in the application's default face would load a second CJK font family (two more
    // font files of 20 MB each) only to show the loading messages.
    QApplication::setFont(platform::qt::LayoutFont(std::nullopt));
    // The message boxes' OK button without every image plugin loaded to make its icon.
    platform::qt::UseDialogButtonIcons();

    platform::qt::QtEventLoop events;
    platform::qt::QtMessageBoxes messages(events);
    platform::PosixFiles files;
    if (hooks.started) hooks.started();
    // Before any window: the browser opens the generator home when it is made.
    const Settings settings = settingsFile == SettingsFileUse::Read
                                  ? app::SettingsForRun(compiled, platform::FindSettingsFile(files), messages)
                                  : compiled;
    platform::qt::SystemClock clock;
    platform::qt::BrowserRegistry browsers;
    // The browser engine starts with the first browser, the page driver's first call or the
    // first hidden page, whichever comes first: for the program, the main window's browser,
    // made once the loading window has been painted.
    const std::unique_ptr<platform::qt::WebEngineSource> engine = ProgramWebEngine(browsers, events);
    platform::qt::QtForm form(browsers, settings.generatorHome, *engine);
    form.SetBrowserStart(platform::qt::BrowserStart::AfterFirstPaint);
    // A drag runs Qt's loop of its own until the drop: it starts only where it holds no wait.
    form.SetDragGate([&events] { return events.RunsNoWait(); });
    // Once the main window is on screen, the heap gives back to the system what start-up
    // freed (the catalogue's text, the loading window, the first font look-ups): glibc keeps
    // freed memory inside the heap for reuse otherwise.
    form.SetWindowShownNotice([](const std::string& window) {
        if (window == kMainWindow) malloc_trim(0);
    });
    // What dragged and copied pictures left in the cache on earlier runs.
    platform::qt::RemoveExpiredHandedFiles();
    form.SetBrowserReopenedNotice(std::string(picture::kStatusLine.control),
                                  Text(texts::kStatusBrowserReopened));
    // The cookies of every browser, handed to the picture downloads as one store. Before the
    // engine has started there are none.
    const auto cookieLines = [&engine] {
        const platform::qt::WebEngine* started = engine->StartedEngine();
        return started ? started->CookieFileLines() : std::vector<std::string>();
    };
    // libcurl is loaded with the first request (the catalogue, after the loading window).
    const std::unique_ptr<HttpClientSource> httpClient = ProgramHttpClient();
    OpenedInternetClient internet(*httpClient, events, cookieLines);
    platform::qt::QtFileDialogs fileDialogs;

    // The two process-wide objects: the library loader first, then the page driver. At the
    // end the loader goes first (unloading the skin library), then the page driver.
    auto moduleLoader = std::make_unique<platform::MemoryModuleLoader>();
    auto pageDriver = std::make_unique<platform::qt::EnginePageDriver>(*engine);

    Context ctx{form,  events, messages, internet,       *pageDriver, *moduleLoader,
                files, clock,  settings, EmbeddedSkin(), fileDialogs};
    platform::qt::EngineHiddenPages hiddenBrowsers(*engine);
    platform::qt::QtTimers timers;
    // The gallery's pictures come on the event loop's timers, each with the pages' cookies.
    OpenedDownloads downloads(*httpClient, timers, cookieLines);
    gallery::AllTemplates gallery(ctx, {hiddenBrowsers, timers, downloads});
    app::Handlers handlers = FeatureHandlers(ctx);
    gallery::BindAllTemplates(handlers, gallery);
    const int status = app::RunProgram(ctx, handlers);
    moduleLoader.reset();
    pageDriver.reset();
    return status;
}

}  // namespace plakaru::program
