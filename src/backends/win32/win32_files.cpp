#include "backends/win32/win32_files.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture/file_name.h"
#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/program_path.h"
#include "backends/win32/wide_text.h"

namespace plakaru::platform::win32 {
namespace {

constexpr int kNameAttempts = 16;

// The attributes a replacing file takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A new file beside the target with the given attributes, removed again unless it was moved
// into place. It stays open, shared with no one, from its making until it has its name: a
// cleanup of leftover temporary files (RemoveLeftoverTemporaryFiles) cannot delete it meanwhile,
// since DeleteFileW fails for a file that is open and not shared for deleting. The rename goes
// through the same handle (SetFileInformationByHandle, FileRenameInfo, which needs the DELETE
// access the file is opened with), so no moment is left between the close and the move.
class TemporaryFile {
public:
    TemporaryFile(const std::wstring& folder, DWORD attributes) {
        std::random_device random;
        for (int attempt = 0; attempt < kNameAttempts && !handle_; ++attempt) {
            path_ = folder + L"\\.plakaru-" + std::to_wstring(random()) + L".tmp";
            handle_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr));
            if (handle_.get() == INVALID_HANDLE_VALUE) {
                error_ = GetLastError();
                handle_.reset();
                if (error_ != ERROR_FILE_EXISTS) break;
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

    // Every byte written and flushed before the file may take the target's place. False with the
    // error of the call that failed in error().
    bool WriteDurably(std::string_view content) {
        if (!handle_) return false;
        while (!content.empty()) {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
            DWORD written = 0;
            const bool wrote = WriteFile(handle_.get(), content.data(), piece, &written, nullptr) != FALSE;
            if (!wrote || written == 0) {
                error_ = wrote ? ERROR_WRITE_FAULT : GetLastError();
                return false;
            }
            content.remove_prefix(written);
        }
        const bool flushed = FlushFileBuffers(handle_.get()) != FALSE;
        if (!flushed) error_ = GetLastError();
        return flushed;
    }

    bool MoveTo(const std::wstring& target) { return Rename(target, true); }

    // The error of the step that failed last: making the file, writing it, or moving it.
    [[nodiscard]] DWORD Error() const { return error_; }

    // Moves the file to `target` only while no file of that name exists: with ReplaceIfExists
    // FALSE the rename "will return an error" (ERROR_ALREADY_EXISTS) for a taken name, whoever
    // took it, and leaves that file alone.
    bool MoveToNewName(const std::wstring& target) { return Rename(target, false); }

private:
    // Renames the open file to `target` (an absolute path), then lets it go.
    bool Rename(const std::wstring& target, bool replacing) {
        if (!handle_) {
            error_ = ERROR_INVALID_HANDLE;
            return false;
        }
        const std::size_t nameBytes = target.size() * sizeof(wchar_t);
        std::vector<std::byte> block(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());  // NOLINT: the call's own layout
        info->ReplaceIfExists = replacing ? TRUE : FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(info->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
        moved_ = SetFileInformationByHandle(handle_.get(), FileRenameInfo, info,
                                            static_cast<DWORD>(block.size())) != FALSE;
        if (!moved_) {
            error_ = GetLastError();
            return false;
        }
        // The file's metadata under its new name goes to the disk before the save says it is done.
        FlushFileBuffers(handle_.get());
        handle_.reset();
        return true;
    }

    std::wstring path_;
    OwnedHandle handle_;
    bool created_ = false;
    bool moved_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

// True when the path has parts that only the system's own reading resolves: ".", "..", or an
// empty part (a doubled or trailing separator, a path rooted on the current drive).
bool NeedsSystemReading(std::wstring_view path) {
    std::size_t start = path.starts_with(L"\\\\") ? 2 : 0;  // past the start of a share's name
    for (;;) {
        const std::size_t end = std::min(path.find(L'\\', start), path.size());
        const std::wstring_view part = path.substr(start, end - start);
        if (part.empty() || part == L"." || part == L"..") return true;
        if (end == path.size()) return false;
        start = end + 1;
    }
}

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

std::wstring LongPathForm(std::wstring_view path) {
    constexpr std::wstring_view kLocal = L"\\\\?\\";
    if (path.starts_with(kLocal) || path.starts_with(L"\\\\.\\")) return std::wstring(path);
    std::wstring plain(path);
    std::replace(plain.begin(), plain.end(), L'/', L'\\');
    // In the long form the system reads no part of the path: "." would stay a name.
    if (NeedsSystemReading(plain)) return plain;
    const bool onDrive = plain.size() >= 2 && IsAsciiLetter(plain[0]) && plain[1] == L':' &&
                         (plain.size() == 2 || plain[2] == L'\\');
    if (onDrive) return std::wstring(kLocal) + plain;
    if (plain.starts_with(L"\\\\")) return std::wstring(kLocal) + L"UNC" + plain.substr(1);
    return plain;  // relative: the system completes it
}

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
    const std::optional<std::wstring> path = ProgramFilePath();
    if (!path) return std::nullopt;
    const std::size_t slash = path->find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::nullopt;  // not a path at all
    return FolderFromWide(std::wstring_view(*path).substr(0, slash));
}

bool Win32Files::Fail(unsigned long error) {
    lastFailure_ = FaultOfError(error);
    return false;
}

bool Win32Files::WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) {
    if (name.empty() || !AcceptsFileName(name)) return Fail(ERROR_INVALID_NAME);
    // Only the name is converted; the folder's UTF-16 path is used as it came, in the form that
    // lifts the 260-character limit on paths.
    const std::wstring inFolder = LongPathForm(WideFromFolder(folder));
    const std::wstring target = inFolder + L"\\" + GbkToWide(name.view());
    // A file being replaced passes on its attributes; a read-only one is not replaced.
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        attributes = 0;
    } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    TemporaryFile temporary(inFolder, attributes & kKeptAttributes);
    if (!temporary.WriteDurably(content.view()) || !temporary.MoveTo(target)) return Fail(temporary.Error());
    return true;
}

namespace {

// True when `path` is a file (not a folder) that holds exactly `content`.
bool HoldsExactly(const std::wstring& path, std::string_view content) {
    const OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) == FALSE ||
        static_cast<std::uint64_t>(size.QuadPart) != content.size())
        return false;
    static constexpr DWORD kPiece = 64 * 1024;
    std::string piece(kPiece, '\0');
    std::size_t compared = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(file.get(), piece.data(), kPiece, &got, nullptr) == FALSE) return false;
        if (got == 0) return compared == content.size();
        if (got > content.size() - compared ||
            content.compare(compared, got, std::string_view(piece.data(), got)) != 0)
            return false;
        compared += got;
    }
}

Files::NewFileResult Taken(const std::wstring& target, std::string_view content) {
    return {HoldsExactly(target, content) ? Files::NewFile::SameContent : Files::NewFile::OtherContent, {}};
}

// The system's words for an error, in the user's language, as GBK; without the line break and
// the full stop the system ends them with, as the program's texts go on after them.
Text SystemMessage(DWORD error) {
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring message = length != 0 && words != nullptr ? std::wstring(words, length) : std::wstring();
    LocalFree(words);
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
            message.back() == L'.' || message.back() == L'\u3002'))
        message.pop_back();
    if (message.empty()) message = L"Windows error " + std::to_wstring(error);
    return Text(WideToGbk(message));
}

}  // namespace

FileFault FaultOfError(unsigned long error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {FileFault::Kind::NoSpace, SystemMessage(error)};
        case ERROR_ACCESS_DENIED:
            return {FileFault::Kind::NoPermission, SystemMessage(error)};
        case ERROR_WRITE_PROTECT:
            return {FileFault::Kind::ReadOnly, SystemMessage(error)};
        default:
            return {FileFault::Kind::Other, SystemMessage(error)};
    }
}

Files::NewFileResult Win32Files::WriteNewFile(const NativeFolder& folder, const Text& name,
                                              const Bytes& content) {
    if (name.empty() || !AcceptsFileName(name)) return {};
    const std::wstring inFolder = LongPathForm(WideFromFolder(folder));
    const std::wstring target = inFolder + L"\\" + GbkToWide(name.view());
    // Anything by that name, a folder included, keeps it.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return Taken(target, content.view());
    TemporaryFile temporary(inFolder, 0);
    if (!temporary.WriteDurably(content.view())) return {NewFile::Failed, FaultOfError(temporary.Error())};
    // A writer that made the file since the look above keeps it too.
    if (temporary.MoveToNewName(target)) return {NewFile::Written, {}};
    const DWORD error = temporary.Error();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Taken(target, content.view());
    return {NewFile::Failed, FaultOfError(error)};
}

bool Win32Files::AcceptsFileName(const Text& name) const {
    return picture::FitsFileNaming(picture::FileNaming::Windows, name);
}

bool Win32Files::RefusesNewFiles(const NativeFolder& folder) const {
    std::random_device random;
    // In the form the write uses: a folder with a long path is probed as it would be written
    // to, so that a read-only one is refused (and the pictures folder taken) rather than a
    // failed probe read as a folder that takes files.
    const std::wstring probe =
        LongPathForm(WideFromFolder(folder)) + L"\\.plakaru-" + std::to_wstring(random()) + L".probe";
    const OwnedHandle handle(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (handle.get() != INVALID_HANDLE_VALUE) return false;
    const FileFault::Kind kind = FaultOfError(GetLastError()).kind;
    return kind == FileFault::Kind::NoPermission || kind == FileFault::Kind::ReadOnly;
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
    // A pictures folder with a long path is made and looked at in the long form; the folder is
    // handed on as it is named, and the write takes the long form itself.
    const std::wstring made = LongPathForm(folder);
    if (CreateDirectoryW(made.c_str(), nullptr) == FALSE && GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    const DWORD attributes = GetFileAttributesW(made.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::nullopt;
    return FolderFromWide(folder);
}

void Win32Files::RemoveLeftoverTemporaryFiles(const NativeFolder& folder) {
    const std::wstring inFolder = LongPathForm(WideFromFolder(folder));
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((inFolder + L"\\.plakaru-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // Only ".plakaru-" digits ".tmp": the pattern also matches longer endings.
        const std::wstring_view name(found.cFileName);
        const std::wstring_view digits = name.substr(9, name.size() < 13 ? 0 : name.size() - 13);
        const bool ours = name.ends_with(L".tmp") && !digits.empty() &&
                          digits.find_first_not_of(L"0123456789") == std::wstring_view::npos;
        // A writer holds its file open without sharing it: deleting that one fails, as it should.
        if (ours && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            DeleteFileW((inFolder + L"\\" + std::wstring(name)).c_str());
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
}

Text Win32Files::FolderDisplayName(const NativeFolder& folder) const {
    return Text(WideToGbk(WideFromFolder(folder)));
}

Text Win32Files::FileDisplayName(const NativeFolder& folder, const Text& name) const {
    return FolderDisplayName(folder) + "\\" + name;
}

}  // namespace plakaru::platform::win32
