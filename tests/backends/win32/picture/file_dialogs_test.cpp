// The save dialog, driven under Wine from inside its own modal loop, and its answer as the files
// backend takes it: the folder kept as UTF-16, the name in GBK, so that a write lands exactly
// on the chosen path.

#include "backends/win32/win32_file_dialogs.h"

#include <gtest/gtest.h>

#include "backends/win32/windows_api.h"

#include <commdlg.h>
#include <dlgs.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_files.h"

namespace plakaru::platform::win32 {
namespace {

constexpr std::size_t kLongestPath = 32768;

TEST(SaveTargetFromPath, SplitsAtTheLastSeparatorAndNamesInGbk) {
    const struct {
        const wchar_t* path;
        std::optional<std::wstring> folder;
        std::string_view name;
    } rows[] = {
        {L"C:\\users\\pat\\Pictures\\card.gif", L"C:\\users\\pat\\Pictures", "card.gif"},
        {L"C:\\users\\pat\\\u56FE\u7247\\\u3010\u6674\u5929\u3011.png", L"C:\\users\\pat\\\u56FE\u7247",
         "\xA1\xBE\xC7\xE7\xCC\xEC\xA1\xBF.png"},                                     // 【晴天】 in 图片
        {L"C:\\card.jpg", L"C:", "card.jpg"},                                          // a drive's root
        {L"\\\\server\\share\\card.gif", L"\\\\server\\share", "card.gif"},            // a network share
        {L"D:/forward/slashes\\mixed/card.gif", L"D:/forward/slashes\\mixed", "card.gif"},
        {L"C:\\x\\\U0001F600.gif", L"C:\\x", "\x94\x39\xFC\x36.gif"},                   // outside GBK: GB18030
        {L"C:\\\xD800lone\\card.gif", std::wstring(L"C:\\\xD800lone"), "card.gif"},      // kept as its own units
        {L"card.gif", std::nullopt, ""},                                               // no folder
        {L"\\card.gif", std::nullopt, ""},
        {L"C:\\folder\\", std::nullopt, ""},                                           // no name
        {L"", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(WideToGbk(row.path));
        const std::optional<SaveTarget> target = SaveTargetFromPath(row.path);
        ASSERT_EQ(target.has_value(), row.folder.has_value());
        if (!target) continue;
        EXPECT_EQ(WideFromFolder(target->folder), *row.folder);
        EXPECT_EQ(target->name, Text(row.name));
    }
}

std::string ReadWholeFile(const std::wstring& path) {
    OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return "(missing)";
    std::string content(4096, '\0');
    DWORD read = 0;
    ::ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
    content.resize(read);
    return content;
}

TEST(SaveTargetFromPath, TheFilesBackendWritesToTheChosenPath) {
    std::wstring temporary(MAX_PATH, L'\0');
    temporary.resize(::GetTempPathW(static_cast<DWORD>(temporary.size()), temporary.data()));
    const std::wstring folder = temporary + L"plakaru \u56FE\u7247 " + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) != FALSE);
    const std::wstring chosen = folder + L"\\\u3010\u6674\u5929\u3011.gif";

    const std::optional<SaveTarget> target = SaveTargetFromPath(chosen);
    ASSERT_TRUE(target.has_value());
    Win32Files files;
    const Bytes content(std::string("GIF89a\0\x01 bytes", 15));
    EXPECT_TRUE(files.WriteFileReplacing(target->folder, target->name, content));
    EXPECT_EQ(ReadWholeFile(chosen), content.raw());

    ::DeleteFileW(chosen.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// Drives the save dialog from inside its own modal loop, through the messages the common
// dialogs answer: what it showed, then the name typed into it and OK, or Cancel.
struct DialogScript {
    std::wstring typedName;  // empty: Cancel
    bool found = false;
    std::wstring folder;
    std::wstring offered;
    int ticks = 0;
};
DialogScript* g_script = nullptr;

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    if (std::wstring_view(name) == L"#32770" && ::IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK DriveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) {
        if (++g_script->ticks > 600) ::KillTimer(nullptr, timer);  // about 20 s: it never came
        return;
    }
    ::KillTimer(nullptr, timer);
    g_script->found = true;
    std::wstring text(kLongestPath, L'\0');
    const auto read = [&](UINT message) {
        const LRESULT length = ::SendMessageW(dialog, message, text.size(), reinterpret_cast<LPARAM>(text.data()));
        return length > 0 ? std::wstring(text.c_str()) : std::wstring();
    };
    g_script->folder = read(CDM_GETFOLDERPATH);
    g_script->offered = read(CDM_GETSPEC);
    if (g_script->typedName.empty()) {
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    ::SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(g_script->typedName.c_str()));
    ::SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(g_script->typedName.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

std::wstring CurrentFolder() {
    std::wstring folder(kLongestPath, L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

// The folder the dialog should start in, asked of the shell here: the user's pictures folder,
// or the profile folder where that does not exist.
std::wstring ExpectedStartFolder() {
    for (const KNOWNFOLDERID* id : {&FOLDERID_Pictures, &FOLDERID_Profile}) {
        wchar_t* path = nullptr;
        const bool known = SUCCEEDED(::SHGetKnownFolderPath(*id, 0, nullptr, &path)) && path != nullptr;
        std::wstring folder = known ? path : L"";
        ::CoTaskMemFree(path);
        const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return folder;
    }
    return {};
}

std::optional<SaveTarget> AskThroughScript(DialogScript& script, const Text& suggested) {
    g_script = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, DriveDialog);
    std::optional<SaveTarget> answer = Win32FileDialogs().AskSavePath(suggested);
    ::KillTimer(nullptr, timer);
    g_script = nullptr;
    return answer;
}

TEST(Win32FileDialogs, OffersTheNameInThePicturesFolderAndAnswersWithTheChosenPath) {
    // The dialogs remember the folder last used by each program; forget it, so the folder shown
    // is the one the dialog was asked to start in.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
    const Text suggested("\xA1\xBE\xC7\xE7\xCC\xEC\xA1\xBF.gif");  // 【晴天】.gif
    const std::wstring start = ExpectedStartFolder();
    ASSERT_FALSE(start.empty());
    const struct {
        const char* name;
        std::wstring typed;
        std::optional<std::string_view> answer;  // the name in GBK; absent when cancelled
    } rows[] = {
        {"a name of its own", L"\u56FE\u7247 copy.png", "\xCD\xBC\xC6\xAC copy.png"},
        {"a name without an extension gets the offered one", L"plain", "plain.gif"},
        {"cancelled", L"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DialogScript script;
        script.typedName = row.typed;
        const std::wstring before = CurrentFolder();
        const std::optional<SaveTarget> answer = AskThroughScript(script, suggested);
        EXPECT_EQ(CurrentFolder(), before) << "the process's current folder moved";
        ASSERT_TRUE(script.found) << "no dialog came up";
        EXPECT_EQ(script.folder, start);
        EXPECT_EQ(script.offered, L"\u3010\u6674\u5929\u3011.gif");
        ASSERT_EQ(answer.has_value(), row.answer.has_value());
        if (!answer) continue;
        EXPECT_EQ(WideFromFolder(answer->folder), start);
        EXPECT_EQ(answer->name, Text(*row.answer));
    }
}

}  // namespace
}  // namespace plakaru::platform::win32
