// plakaru-make.exe: the command-line picture maker with the compiled-in site (which the
// user's settings file overrides, as for the program), a console program. Arguments arrive as UTF-16 and go to the command as UTF-8; the console shows UTF-8,
// and standard output carries a picture's bytes unchanged (-o -).

// clang-format off
#include "backends/win32/windows_api.h"
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "make/make_command.h"
#include "program/win32_command_platform.h"
#include "platform/gbk_codec.h"
#include "platform/settings_file_lookup.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_files.h"

namespace {

std::vector<std::string> Utf8Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(plakaru::platform::win32::WideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace

int main() {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);  // --batch - reads the bytes as they come
    const std::vector<std::string> arguments = Utf8Arguments();
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("plakaru-make %s\n", PLAKARU_VERSION);
        return 0;
    }
    using plakaru::platform::Utf8ToGbk;
    const plakaru::Settings settings{plakaru::Text(Utf8ToGbk(PLAKARU_SITE_HOST)),
                                     plakaru::Text(Utf8ToGbk(PLAKARU_GENERATOR_HOME))};
    return plakaru::make::RunMake(arguments, settings, plakaru::make::MakeWin32CommandPlatform, [] {
        const plakaru::platform::win32::Win32Files files;
        return plakaru::platform::FindSettingsFile(files);
    });
}
