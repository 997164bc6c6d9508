// The command's text on a Windows console: WriteConsoleW puts UTF-16 characters into the
// console's screen buffer whatever its output code page, and ReadConsoleOutputCharacterW reads
// the characters back from the buffer's cells.

// clang-format off
#include "backends/win32/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/wide_text.h"

namespace plakaru::make {
namespace {

// Sets a standard handle for the length of a test.
class StandardHandle {
public:
    StandardHandle(DWORD which, HANDLE handle) : which_(which), before_(GetStdHandle(which)) {
        SetStdHandle(which, handle);
    }
    ~StandardHandle() { SetStdHandle(which_, before_); }
    StandardHandle(const StandardHandle&) = delete;
    StandardHandle& operator=(const StandardHandle&) = delete;

private:
    DWORD which_;
    HANDLE before_;
};

// True when every character of `wanted` appears in `shown` in order: a console may give a wide
// character two cells, and a cell may read back as blank after it.
bool ShowsInOrder(const std::wstring& shown, const std::wstring& wanted) {
    std::size_t at = 0;
    for (const wchar_t c : wanted) {
        at = shown.find(c, at);
        if (at == std::wstring::npos) return false;
        ++at;
    }
    return true;
}

TEST(ConsoleTest, ChineseReachesTheConsoleAsItsCharactersWhateverItsCodePage) {
    const auto newScreen = [] {
        return platform::win32::OwnedHandle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                        OPEN_EXISTING, 0, nullptr));
    };
    // A console of the test's own, whose screen buffer keeps what is written to it.
    FreeConsole();
    if (AllocConsole() == FALSE)
        GTEST_SKIP() << "no console can be made here (error " << GetLastError() << ")";
    const platform::win32::OwnedHandle screen = newScreen();
    ASSERT_NE(screen.get(), INVALID_HANDLE_VALUE) << GetLastError();
    // A code page in which UTF-8 bytes would show as other characters.
    const UINT codePage = GetConsoleOutputCP();
    SetConsoleOutputCP(437);
    {
        const StandardHandle error(STD_ERROR_HANDLE, screen.get());
        WriteError("plakaru-make: 无法写入 图片/白卡.jpg：磁盘空间不足\n");
    }
    SetConsoleOutputCP(codePage);
    std::wstring shown(200, L'\0');
    DWORD read = 0;
    if (ReadConsoleOutputCharacterW(screen.get(), shown.data(), static_cast<DWORD>(shown.size()), COORD{0, 0},
                                    &read) == FALSE) {
        // Wine's console without a window of its own keeps no cells to read back.
        GTEST_SKIP() << "this console gives back none of its characters (error " << GetLastError() << ")";
    }
    shown.resize(read);
    EXPECT_TRUE(ShowsInOrder(shown,
                             L"plakaru-make: \u65e0\u6cd5\u5199\u5165 \u56fe\u7247/\u767d\u5361.jpg"
                             L"\uff1a\u78c1\u76d8\u7a7a\u95f4\u4e0d\u8db3"))
        << platform::win32::WideToUtf8(shown);
}

}  // namespace
}  // namespace plakaru::make
