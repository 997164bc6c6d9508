#include "program/program.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/settings_file.h"
#include "app/startup.h"
#include "gallery/all_templates.h"
#include "picture/main_window_controls.h"
#include "platform/curl/curl_downloads.h"
#include "platform/curl/curl_internet_client.h"
#include "platform/gbk_codec.h"
#include "platform/linux/memory_module_loader.h"
#include "platform/linux/posix_files.h"
#include "platform/linux/user_dirs.h"
#include "platform/qt/browser_cookies.h"
#include "platform/qt/browser_registry.h"
#include "platform/qt/hidden_pages.h"
#include "platform/qt/page_driver.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/sealed_browser.h"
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

// $XDG_CONFIG_HOME/plakaru/plakaru.ini, ~/.config/plakaru/plakaru.ini by default. Absent when
// there is no such file; a file that exists but cannot be read comes without content.
std::optional<app::SettingsFile> FindSettingsFile() {
    const std::optional<std::string> folder =
        platform::ConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!folder) return std::nullopt;
    const std::string path = *folder + "/plakaru/plakaru.ini";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    // Only a regular file is opened: opening a FIFO at that path would wait for a writer before
    // any window shows.
    if (status.type() != std::filesystem::file_type::regular)
        return app::SettingsFile{Text(platform::Utf8ToGbk(path)), std::nullopt};
    std::ifstream in(path, std::ios::binary);
    if (!in) return app::SettingsFile{Text(platform::Utf8ToGbk(path)), std::nullopt};
    // One byte past the limit is enough to tell a file that is too large.
    std::string content(app::kMaxSettingsFileBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad()) return app::SettingsFile{Text(platform::Utf8ToGbk(path)), std::nullopt};
    content.resize(static_cast<std::size_t>(in.gcount()));
    return app::SettingsFile{Text(platform::Utf8ToGbk(path)), Bytes(std::move(content))};
}

}  // namespace

int RunPlakaru(const Settings& compiled, const Hooks& hooks, SettingsFileUse settingsFile) {
    // Qt sees no argument of ours: the program reads no command line.
    int qtArgc = 1;
    char programName[] = "plakaru";
    char* qtArgv[] = {programName, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(previous);

    platform::qt::QtEventLoop events;
    platform::qt::QtMessageBoxes messages(events);
    if (hooks.started) hooks.started();
    // Before any window: the browser opens the generator home when it is made.
    const Settings settings = settingsFile == SettingsFileUse::Read
                                  ? app::SettingsForRun(compiled, FindSettingsFile(), messages)
                                  : compiled;
    platform::qt::SystemClock clock;
    platform::qt::BrowserRegistry browsers;
    // The cookies of every browser, handed to the picture download as one store.
    platform::qt::BrowserCookies cookies;
    platform::qt::QtForm form(browsers, settings.generatorHome);
    form.SetBrowserCookies(cookies);
    form.SetBrowserReopenedNotice(std::string(picture::kStatusLine.control),
                                  Text(texts::kStatusBrowserReopened));
    platform::curl::CurlInternetClient internet(events, {}, [&cookies] { return cookies.CookieFileLines(); });
    platform::PosixFiles files;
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
