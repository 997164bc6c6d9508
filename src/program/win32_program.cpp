// The composition root on Windows: the Win32 backends, the embedded skin and the handlers,
// run until `MainWindow` is destroyed.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "platform/win32/windows_api.h"
#include <ole2.h>
// clang-format on

#include <chrono>
#include <memory>

#include "app/startup.h"
#include "platform/win32/browser_host.h"
#include "platform/win32/memory_module_loader.h"
#include "platform/win32/picture_box.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_file_dialogs.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_form.h"
#include "platform/win32/win32_message_boxes.h"
#include "platform/win32/win32_page_driver.h"
#include "platform/win32/wininet_client.h"
#include "program/feature_handlers.h"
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

// OLE for the GUI thread: the browser control and its container need it (apartment threaded,
// with drag and drop and the clipboard).
class OleSession {
public:
    OleSession() : started_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession() {
        if (started_) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool started_;
};

}  // namespace

int RunPlakaru(const Settings& settings, const Hooks& hooks) {
    OleSession ole;
    win32::GdiplusSession gdiplus;

    win32::Win32EventLoop events;
    win32::Win32MessageBoxes messages(events);
    SteadyClock clock;
    win32::Win32Form form(settings.generatorHome,
                          {.pictureBox = win32::PictureBox::Create, .browser = win32::BrowserHost::Create});
    win32::WinInetClient internet(events);
    win32::Win32Files files;
    win32::Win32FileDialogs fileDialogs;

    // The two process-wide objects: the library loader first, then the page driver. At the
    // end the loader goes first (unloading the skin library and its window hook), then the
    // page driver.
    auto moduleLoader = std::make_unique<platform::MemoryModuleLoader>();
    auto pageDriver = std::make_unique<win32::Win32PageDriver>();

    Context ctx{form,  events, messages, internet,       *pageDriver, *moduleLoader,
                files, clock,  settings, EmbeddedSkin(), fileDialogs};
    if (hooks.started) hooks.started();
    const int status = app::RunProgram(ctx, FeatureHandlers(ctx));
    moduleLoader.reset();
    pageDriver.reset();
    return status;
}

}  // namespace plakaru::program
