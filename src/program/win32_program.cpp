// The composition root on Windows: the Win32 backends, the embedded skin and the handlers,
// run until `MainWindow` is destroyed.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
// clang-format on

#include <chrono>
#include <memory>
#include <string>

#include "app/settings_file.h"
#include "app/startup.h"
#include "gallery/all_templates.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/handed_files.h"
#include "backends/win32/memory_module_loader.h"
#include "backends/win32/ole_session.h"
#include "backends/win32/picture_box.h"
#include "backends/win32/thumbnail_grid.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_file_dialogs.h"
#include "backends/win32/win32_files.h"
#include "backends/win32/win32_form.h"
#include "backends/win32/win32_hidden_pages.h"
#include "backends/win32/win32_message_boxes.h"
#include "backends/win32/win32_page_driver.h"
#include "backends/win32/wininet_client.h"
#include "backends/win32/wininet_downloads.h"
#include "program/feature_handlers.h"
#include "platform/settings_file_lookup.h"
#include "program/program.h"

namespace plakaru::program {
namespace {

namespace win32 = platform::win32;

class SteadyClock final : public platform::Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace

int RunPlakaru(const Settings& compiled, const Hooks& hooks, SettingsFileUse settingsFile) {
    win32::OleSession ole;
    win32::GdiplusSession gdiplus;

    win32::Win32EventLoop events;
    win32::Win32MessageBoxes messages(events);
    win32::Win32Files files;
    if (hooks.started) hooks.started();
    // Before any window: the browser opens the generator home when it is made.
    const Settings settings = settingsFile == SettingsFileUse::Read
                                  ? app::SettingsForRun(compiled, platform::FindSettingsFile(files), messages)
                                  : compiled;
    SteadyClock clock;
    win32::Win32Form form(settings.generatorHome, {.pictureBox = win32::PictureBox::Create,
                                                   .browser = win32::BrowserHost::Create,
                                                   .thumbnailGrid = win32::ThumbnailGrid::Create});
    // A drag runs a loop of its own until the drop: it starts only outside the program's waits.
    form.SetDragGate([&events] { return events.RunsNoWait(); });
    // What earlier runs handed on and nobody took for a day.
    win32::RemoveExpiredHandedFiles(win32::HandedFilesFolder(), std::chrono::system_clock::now());
    win32::WinInetClient internet(events);
    win32::Win32FileDialogs fileDialogs;

    // The two process-wide objects: the library loader first, then the page driver. At the
    // end the loader goes first (unloading the skin library and its window hook), then the
    // page driver.
    auto moduleLoader = std::make_unique<platform::MemoryModuleLoader>();
    auto pageDriver = std::make_unique<win32::Win32PageDriver>();

    Context ctx{form,  events, messages, internet,       *pageDriver, *moduleLoader,
                files, clock,  settings, EmbeddedSkin(), fileDialogs};
    // Every template at once, on hidden browser controls of their own.
    win32::Win32HiddenBrowsers hiddenBrowsers;
    win32::Win32Timers timers;
    // The gallery's pictures, each on a worker of its own with WinINet's shared cookie store.
    win32::WinInetDownloads downloads;
    gallery::AllTemplates gallery(ctx, {hiddenBrowsers, timers, downloads});
    app::Handlers handlers = FeatureHandlers(ctx);
    gallery::BindAllTemplates(handlers, gallery);
    const int status = app::RunProgram(ctx, handlers);
    moduleLoader.reset();
    pageDriver.reset();
    return status;
}

}  // namespace plakaru::program
