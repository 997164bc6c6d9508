#include "program/program.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/settings_file.h"
#include "app/startup.h"
#include "gallery/all_templates.h"
#include "picture/main_window_controls.h"
#include "backends/curl/curl_downloads.h"
#include "backends/curl/curl_internet_client.h"
#include "platform/gbk_codec.h"
#include "backends/posix/memory_module_loader.h"
#include "backends/posix/posix_files.h"
#include "backends/qt/browser_cookies.h"
#include "backends/qt/browser_registry.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/hidden_pages.h"
#include "backends/qt/page_driver.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_file_dialogs.h"
#include "backends/qt/handed_files.h"
#include "backends/qt/qt_form.h"
#include "backends/qt/qt_message_boxes.h"
#include "backends/qt/qt_translations.h"
#include "backends/qt/sealed_browser.h"
#include "backends/qt/startup_reports.h"
#include "platform/settings_file_lookup.h"
#include "program/feature_handlers.h"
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
    int qtArgc = 1;
    char programName[] = "plakaru";
    char* qtArgv[] = {programName, nullptr};
    // The browsers are never on screen: their pages are composited in software, and the program
    // makes no OpenGL context. The browser engine would otherwise make one while the
    // application starts, before the first window, and keep a whole software GL stack loaded.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    platform::qt::QuietStartupReports();
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(previous);
    // Docks group the windows under the desktop entry's icon; Qt's own texts (standard buttons,
    // file dialogs) come in the user's language.
    QGuiApplication::setDesktopFileName(QStringLiteral(PLAKARU_DESKTOP_ID));
    const platform::qt::QtTranslations qtTranslations;
    // Message boxes and every other text outside the layouts in the layouts' own face: Chinese
    // text in the application's default face would load a second CJK font family (two more
    // font files of 20 MB each) only to show the loading messages.
    QApplication::setFont(platform::qt::LayoutFont(std::nullopt));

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
    // The cookies of every browser, handed to the picture download as one store.
    platform::qt::BrowserCookies cookies;
    platform::qt::QtForm form(browsers, settings.generatorHome);
    // The loading window comes up while the browser engine is still starting: the main window's
    // browser is made once the loading window has been painted.
    form.SetBrowserStart(platform::qt::BrowserStart::AfterFirstPaint);
    form.SetBrowserCookies(cookies);
    // A drag runs Qt's loop of its own until the drop: it starts only where it holds no wait.
    form.SetDragGate([&events] { return events.RunsNoWait(); });
    // What dragged and copied pictures left in the cache on earlier runs.
    platform::qt::RemoveHandedFilesOlderThan(platform::qt::kHandedFilesKept);
    form.SetBrowserReopenedNotice(std::string(picture::kStatusLine.control),
                                  Text(texts::kStatusBrowserReopened));
    platform::curl::CurlInternetClient internet(events, {}, [&cookies] { return cookies.CookieFileLines(); });
    platform::qt::QtFileDialogs fileDialogs;

    // The two process-wide objects: the library loader first, then the page driver. At the
    // end the loader goes first (unloading the skin library), then the page driver.
    auto moduleLoader = std::make_unique<platform::MemoryModuleLoader>();
    auto pageDriver = std::make_unique<platform::qt::QtPageDriver>(browsers, events, std::chrono::seconds(5),
                                                                   platform::qt::EndUnansweringRenderer);

    Context ctx{form,  events, messages, internet,       *pageDriver, *moduleLoader,
                files, clock,  settings, EmbeddedSkin(), fileDialogs};
    platform::qt::QtHiddenBrowsers hiddenBrowsers(&cookies);
    platform::qt::QtTimers timers;
    // The gallery's pictures come on the event loop's timers, each with the pages' cookies.
    platform::curl::CurlDownloads downloads(timers, {}, [&cookies] { return cookies.CookieFileLines(); });
    gallery::AllTemplates gallery(ctx, {hiddenBrowsers, timers, downloads});
    app::Handlers handlers = FeatureHandlers(ctx);
    gallery::BindAllTemplates(handlers, gallery);
    const int status = app::RunProgram(ctx, handlers);
    moduleLoader.reset();
    pageDriver.reset();
    return status;
}

}  // namespace plakaru::program
