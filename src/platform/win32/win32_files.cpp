#include "platform/win32/win32_files.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "platform/win32/windows_api.h"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstring>
#include <cwctype>
#include <random>
#include <string>

#include "platform/win32/owned_win32_handle.h"
#include "platform/win32/wide_text.h"

namespace plakaru::platform::win32 {
namespace {

constexpr int kNameAttempts = 16;
// The longest path Windows hands out (32767 UTF-16 units and the terminating zero).
constexpr std::size_t kLongestPath = 32768;

// A new file beside the target, removed again unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder) {
        std::random_device random;
        for (int attempt = 0; attempt < kNameAttempts && !handle_; ++attempt) {
            path_ = folder + L"\\.plakaru-" + std::to_wstring(random()) + L".tmp";
            handle_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle_.get() == INVALID_HANDLE_VALUE) {
                handle_.reset();
                if (GetLastError() != ERROR_FILE_EXISTS) break;
            }
        }
        created_ = static_cast<bool>(handle_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        handle_.reset();
        if (created_ && !moved_) DeleteFileW(path_.c_str());
    }

    // Every byte written and flushed before the file may take the target's place.
    bool WriteDurably(std::string_view content) {
        if (!handle_) return false;
        while (!content.empty()) {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
            DWORD written = 0;
            if (WriteFile(handle_.get(), content.data(), piece, &written, nullptr) == FALSE || written == 0) {
                return false;
            }
            content.remove_prefix(written);
        }
        const bool flushed = FlushFileBuffers(handle_.get()) != FALSE;
        handle_.reset();
        return flushed;
    }

    bool MoveTo(const std::wstring& target) {
        moved_ = MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                 FALSE;
        return moved_;
    }

private:
    std::wstring path_;
    OwnedHandle handle_;
    bool created_ = false;
    bool moved_ = false;
};

bool IsDeviceName(std::wstring_view name) {
    // The part before the first dot names the device: "CON" and "con.txt" alike.
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
    static constexpr std::array<std::wstring_view, 4> kPlain = {L"CON", L"PRN", L"AUX", L"NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
           stem[3] <= L'9';
}

}  // namespace

NativeFolder FolderFromWide(std::wstring_view path) {
    return NativeFolder{
        std::string(reinterpret_cast<const char*>(path.data()), path.size() * sizeof(wchar_t))};
}

std::wstring WideFromFolder(const NativeFolder& folder) {
    std::wstring path(folder.native.size() / sizeof(wchar_t), L'\0');
    std::memcpy(path.data(), folder.native.data(), path.size() * sizeof(wchar_t));
    return path;
}

std::optional<NativeFolder> Win32Files::ProgramFolder() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= kLongestPath) return std::nullopt;  // cut short even at the longest
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::nullopt;  // not a path at all
    return FolderFromWide(std::wstring_view(path).substr(0, slash));
}

bool Win32Files::WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) {
    if (name.empty() || !AcceptsFileName(name)) return false;
    // Only the name is converted; the folder's UTF-16 path is used as it came.
    const std::wstring inFolder = WideFromFolder(folder);
    TemporaryFile temporary(inFolder);
    return temporary.WriteDurably(content.view()) &&
           temporary.MoveTo(inFolder + L"\\" + GbkToWide(name.view()));
}

bool Win32Files::AcceptsFileName(const Text& name) const {
    // Checked in UTF-16: the second byte of a two-byte GBK character may equal '|' or '\'.
    const std::wstring wide = GbkToWide(name.view());
    if (wide.find_first_of(L"<>:\"|?*\\/") != std::wstring::npos) return false;
    if (std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c < L' '; })) return false;
    if (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) return false;
    return !IsDeviceName(wide);
}

bool Win32Files::RefusesNewFiles(const NativeFolder& folder) const {
    std::random_device random;
    const std::wstring probe =
        WideFromFolder(folder) + L"\\.plakaru-" + std::to_wstring(random()) + L".probe";
    const OwnedHandle handle(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (handle.get() != INVALID_HANDLE_VALUE) return false;
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

std::optional<NativeFolder> Win32Files::MakePicturesSubfolder(const Text& name) {
    if (name.empty() || !AcceptsFileName(name)) return std::nullopt;
    PWSTR pictures = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &pictures);
    std::wstring folder = SUCCEEDED(found) && pictures != nullptr ? std::wstring(pictures) : std::wstring();
    CoTaskMemFree(pictures);
    if (folder.empty()) return std::nullopt;
    if (folder.back() != L'\\') folder += L'\\';
    folder += GbkToWide(name.view());
    if (CreateDirectoryW(folder.c_str(), nullptr) == FALSE && GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::nullopt;
    return FolderFromWide(folder);
}

Text Win32Files::FolderDisplayName(const NativeFolder& folder) const {
    return Text(WideToGbk(WideFromFolder(folder)));
}

}  // namespace plakaru::platform::win32
