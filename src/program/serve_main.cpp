// plakaru-serve: the site's pictures as a local web service, with the compiled-in site, which the
// user's settings file overrides as it does for the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gbk_codec.h"
#include "backends/posix/posix_files.h"
#include "platform/settings_file_lookup.h"
#include "program/qt_serve_platform.h"
#include "serve/serve_command.h"

namespace {

// The browser engine ends the process itself when it cannot start (as root it refuses to run
// with its sandbox on). An exit before the service has stopped comes from there.
bool serviceStopped = false;

void ReportEngineExit() {
    if (!serviceStopped) {
        std::fputs(
            "plakaru-serve: the browser engine could not start (as root it needs its sandbox switched off)\n",
            stderr);
    }
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// systemd's CacheDirectory= (the first of its folders), else the user's cache folder.
std::string DefaultCacheFolder() {
    const std::string service = Environment("CACHE_DIRECTORY");
    if (!service.empty()) return service.substr(0, service.find(':'));
    const std::string xdg = Environment("XDG_CACHE_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg + "/plakaru/pictures";
    const std::string home = Environment("HOME");
    return home.empty() ? std::string() : home + "/.cache/plakaru/pictures";
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plakaru-serve %s\n", PLAKARU_VERSION);
        return 0;
    }
    std::atexit(ReportEngineExit);
    using plakaru::platform::Utf8ToGbk;
    plakaru::serve::ServeEnvironment environment;
    environment.compiled = {plakaru::Text(Utf8ToGbk(PLAKARU_SITE_HOST)),
                            plakaru::Text(Utf8ToGbk(PLAKARU_GENERATOR_HOME))};
    environment.findSettingsFile = [] {
        const plakaru::platform::PosixFiles files;
        return plakaru::platform::FindSettingsFile(files);
    };
    environment.defaultCacheFolder = DefaultCacheFolder();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status =
        plakaru::serve::RunServe(arguments, environment, plakaru::program::MakeQtServePlatform);
    serviceStopped = true;
    return status;
}
