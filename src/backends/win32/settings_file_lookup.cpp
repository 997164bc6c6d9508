#include "platform/settings_file_lookup.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_files.h"

namespace plakaru::platform {
namespace {

namespace win32 = platform::win32;

// The settings file at `path`: absent when there is none; without content when it exists but
// cannot be read. Reads one byte past the size limit, enough to tell a file that is too large.
std::optional<SettingsFile> ReadSettingsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    }
    SettingsFile file{Text(win32::WideToGbk(path)), std::nullopt};
    const win32::OwnedHandle handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return file;
    std::string content(kMaxSettingsFileBytes + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        DWORD read = 0;
        if (ReadFile(handle.get(), content.data() + filled, static_cast<DWORD>(content.size() - filled), &read,
                     nullptr) == FALSE) {
            return file;
        }
        filled += read;
        if (read == 0 || filled == content.size()) break;
    }
    content.resize(filled);
    file.content = Bytes(std::move(content));
    return file;
}

}  // namespace

// plakaru.ini next to the program first, then in Plakaru in the user's roaming application data
// (%APPDATA%); the first that exists is the one read.
std::optional<SettingsFile> FindSettingsFile(const Files& files) {
    if (const std::optional<NativeFolder> folder = files.ProgramFolder()) {
        if (auto file = ReadSettingsFile(win32::WideFromFolder(*folder) + L"\\plakaru.ini")) return file;
    }
    PWSTR appData = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData);
    const std::wstring roaming = SUCCEEDED(found) && appData != nullptr ? std::wstring(appData) : std::wstring();
    CoTaskMemFree(appData);
    if (roaming.empty()) return std::nullopt;
    return ReadSettingsFile(roaming + L"\\Plakaru\\plakaru.ini");
}

}  // namespace plakaru::platform
