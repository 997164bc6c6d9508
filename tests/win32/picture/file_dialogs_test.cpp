// The save dialog's answer as the files backend takes it: the folder kept as UTF-16, the name
// in GBK, so that a write lands exactly on the chosen path.

#include "platform/win32/win32_file_dialogs.h"

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

#include "platform/win32/owned_win32_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

namespace plakaru::platform::win32 {
namespace {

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

TEST(Win32FileDialogs, StartsInAnExistingFolder) {
    const std::wstring folder = Win32FileDialogs::StartFolder();
    ASSERT_FALSE(folder.empty());
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0U);
}

}  // namespace
}  // namespace plakaru::platform::win32
