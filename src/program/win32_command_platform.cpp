#include "program/win32_command_platform.h"

// Windows' own headers after windows_api.h, which tames their macros.
#include "backends/win32/ole_session.h"
#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_files.h"
#include "backends/win32/win32_hidden_pages.h"
#include "backends/win32/wininet_client.h"
#include "backends/win32/wininet_downloads.h"

namespace plakaru::make {

namespace {

namespace win32 = platform::win32;

// The console's control handler runs on a thread of its own: it only sets this event, which
// the command's loop waits on with its messages. A second Ctrl+C ends the process at once.
HANDLE interruptEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    if (interruptEvent == nullptr || WaitForSingleObject(interruptEvent, 0) == WAIT_OBJECT_0) return FALSE;
    SetEvent(interruptEvent);
    return TRUE;
}

class Win32CommandPlatform final : public CommandPlatform {
public:
    platform::EventLoop& Events() override { return events_; }
    platform::InternetClient& Internet() override { return internet_; }
    platform::Downloads& Downloads() override { return downloads_; }
    platform::HiddenBrowsers& Browsers() override { return browsers_; }
    platform::Timers& Timers() override { return timers_; }
    platform::Files& Files() override { return files_; }
    [[nodiscard]] platform::NativeFolder Folder(const std::string& utf8) const override {
        return win32::FolderFromWide(win32::Utf8ToWide(utf8));
    }

    void RunUntilStopped(const std::function<void()>& interrupted) override {
        const win32::OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        interruptEvent = event.get();
        SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
        stopped_ = false;
        bool heard = false;
        while (!stopped_ && !events_.Ending()) {
            HANDLE waitFor = event.get();
            const DWORD woken =
                MsgWaitForMultipleObjects(heard ? 0 : 1, &waitFor, FALSE, INFINITE, QS_ALLINPUT);
            if (!heard && woken == WAIT_OBJECT_0) {
                heard = true;  // the event stays set: a second Ctrl+C is left to the system
                interrupted();
            }
            events_.ProcessPendingEvents();
        }
        SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
        interruptEvent = nullptr;
    }
    void Stop() override { stopped_ = true; }

    [[nodiscard]] bool ErrorIsTerminal() const override {
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }

private:
    win32::OleSession ole_;  // the browser control needs OLE on the thread
    win32::Win32EventLoop events_;
    win32::WinInetClient internet_{events_};
    win32::WinInetDownloads downloads_;
    win32::Win32HiddenBrowsers browsers_;
    win32::Win32Timers timers_;
    win32::Win32Files files_;
    bool stopped_ = false;
};

}  // namespace

MadeCommandPlatform MakeWin32CommandPlatform() {
    return std::make_unique<Win32CommandPlatform>();
}

}  // namespace plakaru::make
