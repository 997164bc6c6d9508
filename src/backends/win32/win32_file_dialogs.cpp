#include "backends/win32/win32_file_dialogs.h"

#include "backends/win32/windows_api.h"

#include <commdlg.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "backends/win32/wide_text.h"
#include "backends/win32/program_path.h"
#include "backends/win32/win32_files.h"

namespace plakaru::platform::win32 {
namespace {

struct CoTaskFreer {
    void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
    const std::unique_ptr<wchar_t, CoTaskFreer> owned(path);
    return SUCCEEDED(result) && path != nullptr ? std::wstring(path) : std::wstring();
}

}  // namespace

std::wstring Win32FileDialogs::StartFolder() {
    for (const KNOWNFOLDERID* id : {&FOLDERID_Pictures, &FOLDERID_Profile}) {
        std::wstring folder = KnownFolder(*id);
        if (!folder.empty() && IsFolder(folder)) return folder;
    }
    return {};
}

std::optional<SaveTarget> Win32FileDialogs::AskSavePath(const Text& suggestedName) {
    const std::wstring suggested = GbkToWide(suggestedName.view());
    std::vector<wchar_t> path(kLongestPath, L'\0');
    std::copy_n(suggested.begin(), std::min(suggested.size(), path.size() - 1), path.begin());
    // A name typed without an extension gets the suggested one.
    const std::size_t dot = suggested.find_last_of(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : suggested.substr(dot + 1);
    const std::wstring startFolder = StartFolder();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ::GetActiveWindow();
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (::GetSaveFileNameW(&dialog) == FALSE) return std::nullopt;
    return SaveTargetFromPath(path.data());
}

std::optional<SaveTarget> SaveTargetFromPath(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos || separator == 0 || separator + 1 >= path.size()) {
        return std::nullopt;
    }
    return SaveTarget{FolderFromWide(path.substr(0, separator)), Text(WideToGbk(path.substr(separator + 1)))};
}

}  // namespace plakaru::platform::win32
