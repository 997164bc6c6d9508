// clang-format off
#include "backends/win32/windows_api.h"
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "backends/win32/wide_text.h"

namespace plakaru::make {

namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A console takes the text as UTF-16 through WriteConsoleW, which shows every character
// whatever the console's code page; a file or a pipe (GetConsoleMode fails for its handle)
// gets the UTF-8 bytes through the C runtime's stream, after what that stream holds.
void WriteTo(std::FILE* stream, DWORD handleName, std::string_view utf8) {
    std::fflush(stream);
    const HANDLE handle = GetStdHandle(handleName);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !IsConsole(handle)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        std::fflush(stream);
        return;
    }
    const std::wstring wide = platform::win32::Utf8ToWide(utf8);
    for (std::size_t at = 0; at < wide.size();) {
        // A console write of more than a few kilobytes can fail on older consoles.
        constexpr std::size_t kPiece = 4096;
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min(kPiece, wide.size() - at));
        if (WriteConsoleW(handle, wide.data() + at, piece, &written, nullptr) == FALSE || written == 0)
            return;
        at += written;
    }
}

}  // namespace

// A console handle answers GetConsoleMode; a file or a pipe does not.
bool StandardOutputIsTerminal() {
    return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

int StandardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteOutput(std::string_view utf8) {
    WriteTo(stdout, STD_OUTPUT_HANDLE, utf8);
}

void WriteError(std::string_view utf8) {
    WriteTo(stderr, STD_ERROR_HANDLE, utf8);
}

// The language the user reads Windows in.
bool UserReadsChinese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
}

// FormatMessageW already answers in the user's language.
void UseTheUsersLanguageForSystemMessages() {}

}  // namespace plakaru::make
