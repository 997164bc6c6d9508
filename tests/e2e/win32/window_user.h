#pragma once
// A user of another program's windows: starts the program, finds its windows by class, caption
// and place, reads their texts (message-box, edit, combo box and list view texts included) and
// confirms its message boxes. Texts come back as UTF-8.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/windows_api.h"
#include "utf8_text.h"

namespace plakaru::testing {

// A Unix path as the same file's path under Wine (drive Z: is the root); others unchanged.
std::wstring WindowsPath(const std::string& path);
std::wstring Wide(std::string_view utf8);

// Polls `condition` every few milliseconds until it holds or `patience` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience);

std::string ClassOf(HWND window);
std::string TextOf(HWND window);  // WM_GETTEXT, answered by the window's own thread

struct MessageBoxSeen {
    HWND window = nullptr;
    std::string title;
    std::string text;
};

class ProgramUser {
public:
    // Starts `program` (a Windows path) in its own folder. Started() is false when it cannot.
    explicit ProgramUser(const std::wstring& program);
    ~ProgramUser();  // ends the program if it still runs
    ProgramUser(const ProgramUser&) = delete;
    ProgramUser& operator=(const ProgramUser&) = delete;

    [[nodiscard]] bool Started() const { return process_.get() != nullptr; }
    [[nodiscard]] DWORD ProcessId() const { return processId_; }
    [[nodiscard]] HANDLE Process() const { return process_.get(); }

    // The program's visible top-level windows.
    [[nodiscard]] std::vector<HWND> TopWindows() const;
    // Waits for a visible top-level window of the program that `matches`.
    HWND WaitForWindow(const std::function<bool(HWND)>& matches, std::chrono::milliseconds patience) const;
    // Waits for a message box other than `previous` and reads its title and text.
    std::optional<MessageBoxSeen> WaitForMessageBox(std::chrono::milliseconds patience,
                                                    HWND previous = nullptr) const;
    // Presses the box's OK button.
    static bool Confirm(const MessageBoxSeen& box);

    // The exit status once the program has ended within `patience`.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds patience) const;

    // List view texts, read through memory in the program's address space.
    [[nodiscard]] std::string ListViewText(HWND list, int row, int column) const;

private:
    platform::win32::OwnedHandle process_;
    DWORD processId_ = 0;
};

// Every descendant of `window`.
std::vector<HWND> Descendants(HWND window);
// The descendant of `top` of class `className` whose top-left corner lies at `point` in the
// client coordinates of `top`; null when none.
HWND ChildAt(HWND top, std::string_view className, POINT point);

std::vector<std::string> ComboItems(HWND combo);

// Copies what the screen shows of `window` (frame included) into a 24-bit BMP file.
bool CaptureWindow(HWND window, const std::wstring& bmpPath);

// The program's settings file in the user's roaming application data
// (%APPDATA%\Plakaru\plakaru.ini), naming the demo site that with_demo_site.sh started on a
// port chosen free at run time (PLAKARU_E2E_SITE, "127.0.0.1:PORT") as its site and generator
// home, for as long as it lives; removed again after. A file next to the program comes first.
// Placed() is false when there is no such site to name or the file could not be written.
class SiteSettingsFile {
public:
    SiteSettingsFile();
    ~SiteSettingsFile();
    SiteSettingsFile(const SiteSettingsFile&) = delete;
    SiteSettingsFile& operator=(const SiteSettingsFile&) = delete;

    [[nodiscard]] bool Placed() const { return !path_.empty(); }
    // The site as the file names it, "127.0.0.1:PORT"; empty without one.
    [[nodiscard]] static std::string Site();

private:
    std::wstring path_;
};

}  // namespace plakaru::testing
