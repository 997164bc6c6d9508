// The program: the compiled-in settings handed to the composition root, which lets the user's
// settings file override them. The one argument it reads is --version.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gbk_codec.h"
#include "program/program.h"

namespace {

// The browser engine ends the process itself when it cannot start (as root it refuses to run
// with its sandbox on). An exit before the program has finished comes from there.
bool programFinished = false;

void ReportEngineExit() {
    if (!programFinished) {
        std::fputs(
            "plakaru: the browser engine could not start (as root it needs its sandbox switched off)\n",
            stderr);
    }
}

plakaru::Settings CompiledSettings() {
    using plakaru::platform::Utf8ToGbk;
    return {plakaru::Text(Utf8ToGbk(PLAKARU_SITE_HOST)), plakaru::Text(Utf8ToGbk(PLAKARU_GENERATOR_HOME))};
}

}  // namespace

int main(int argc, char* argv[]) {
    // `plakaru --version` answers before anything of the windows or the browser engine starts.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plakaru %s\n", PLAKARU_VERSION);
        return 0;
    }
    std::atexit(ReportEngineExit);
    const int status =
        plakaru::program::RunPlakaru(CompiledSettings(), {}, plakaru::program::SettingsFileUse::Read);
    programFinished = true;
    return status;
}
