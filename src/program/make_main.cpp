// plakaru-make: the command-line picture maker, with the compiled-in site, which the user's
// settings file overrides as it does for the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "make/make_command.h"
#include "program/qt_command_platform.h"
#include "platform/gbk_codec.h"
#include "backends/posix/posix_files.h"
#include "platform/settings_file_lookup.h"

namespace {

// The browser engine ends the process itself when it cannot start (running as root with its
// sandbox on is found and named before it starts). An exit before the command has finished
// comes from there.
bool commandFinished = false;

void ReportEngineExit() {
    if (!commandFinished) {
        std::fputs("plakaru-make: the browser engine could not start\n", stderr);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // `plakaru-make --version` answers before the settings, the site or the browser engine.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plakaru-make %s\n", PLAKARU_VERSION);
        return 0;
    }
    std::atexit(ReportEngineExit);
    using plakaru::platform::Utf8ToGbk;
    const plakaru::Settings settings{plakaru::Text(Utf8ToGbk(PLAKARU_SITE_HOST)),
                                     plakaru::Text(Utf8ToGbk(PLAKARU_GENERATOR_HOME))};
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = plakaru::make::RunMake(arguments, settings, plakaru::make::MakeQtCommandPlatform, [] {
        const plakaru::platform::PosixFiles files;
        return plakaru::platform::FindSettingsFile(files);
    });
    commandFinished = true;
    return status;
}
