#include "backends/win32/handed_files.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <memory>

#include "backends/win32/bcrypt_digest.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_files.h"
#include "picture/handed_file.h"

namespace plakaru::platform::win32 {
namespace {

struct TaskMemoryFreer {
    void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

struct FindCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using OwnedSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

// Makes the folder where it is missing; true when it is a folder afterwards.
bool MakeFolder(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr) != FALSE) return true;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Makes `root` and each folder on the way to it below its parent.
bool MakeFolders(const std::wstring& root) {
    const std::size_t slash = root.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 0 &&
        ::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES && !MakeFolders(root.substr(0, slash)))
        return false;
    return MakeFolder(root);
}

std::chrono::system_clock::time_point TimeOf(const FILETIME& time) {
    // A FILETIME counts 100 ns since 1601-01-01; the system clock counts from 1970-01-01.
    constexpr long long kFrom1601To1970 = 116444736000000000LL;
    const long long ticks = (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const std::chrono::duration<long long, std::ratio<1, 10'000'000>> since1970(ticks - kFrom1601To1970);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
}

bool IsFolderOfOurs(const WIN32_FIND_DATAW& entry) {
    const std::wstring_view name(entry.cFileName);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && name != L"." && name != L"..";
}

// Removes the files in the folder, then the folder; a folder that still holds something stays.
void RemoveFolderOfFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    const OwnedSearch search(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (search.get() != INVALID_HANDLE_VALUE) {
        do {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ::DeleteFileW((folder + L"\\" + entry.cFileName).c_str());
        } while (::FindNextFileW(search.get(), &entry) != FALSE);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::wstring HandedFilesFolder() {
    wchar_t* found = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found);
    const std::unique_ptr<wchar_t, TaskMemoryFreer> owned(found);
    if (FAILED(result) || found == nullptr) return {};
    std::wstring folder(found);
    for (const std::string_view part : picture::kHandedFilesFolder) folder += L"\\" + Utf8ToWide(part);
    return folder;
}

std::wstring WriteHandedFile(const std::wstring& root, const Bytes& picture, const Text& name) {
    if (root.empty() || !picture::AcceptsHandedFileName(picture::FileNaming::Windows, name)) return {};
    const std::string folderName = picture::HandedFolderName(BcryptDigest().Sha256Hex(picture.view()));
    if (folderName.empty()) return {};
    const std::wstring folder = root + L"\\" + Utf8ToWide(folderName);
    if (!MakeFolders(root) || !MakeFolder(folder)) return {};
    Win32Files files;
    if (!files.WriteFileReplacing(FolderFromWide(folder), name, picture)) return {};
    return folder + L"\\" + GbkToWide(name.view());
}

void RemoveExpiredHandedFiles(const std::wstring& root, std::chrono::system_clock::time_point now) {
    if (root.empty()) return;
    WIN32_FIND_DATAW entry{};
    const OwnedSearch search(::FindFirstFileW((root + L"\\*").c_str(), &entry));
    if (search.get() == INVALID_HANDLE_VALUE) return;
    do {
        // A folder's time is the last write of a file into it.
        if (IsFolderOfOurs(entry) && picture::HandedFolderExpired(TimeOf(entry.ftLastWriteTime), now))
            RemoveFolderOfFiles(root + L"\\" + entry.cFileName);
    } while (::FindNextFileW(search.get(), &entry) != FALSE);
}

}  // namespace plakaru::platform::win32
