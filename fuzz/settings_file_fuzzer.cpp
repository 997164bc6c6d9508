// The settings file reader on any file a user (or a broken editor) leaves behind.

#include <algorithm>
#include <string>
#include <variant>

#include "app/settings_file.h"
#include "fuzz_support.h"
#include "web/url_parts.h"

using namespace plakaru;

namespace {

const Settings kCompiled{Text("compiled.test:81"), Text("http://compiled.test/")};

bool PortInRange(const Text& address) {
    const int port = web::UrlPort(address);
    return port >= 1 && port <= 65535;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file = fuzz::AsView(data, size);
    const auto parsed = app::ParseSettingsFile(file, kCompiled);

    if (const auto* fault = std::get_if<app::SettingsFileFault>(&parsed)) {
        // A fault names a line of the file (or the file as a whole) and says what is wrong.
        const auto lines = static_cast<int>(std::count(file.begin(), file.end(), '\n')) + 1;
        FUZZ_CHECK(fault->line >= 0 && fault->line <= lines);
        FUZZ_CHECK(!fault->reason.empty());
        return 0;
    }
    const Settings& settings = std::get<Settings>(parsed);
    // Each setting is the compiled-in one or a value written in the file, and one the program
    // can use: a host with a port in range, an http(s) address with a host.
    if (settings.siteHost != kCompiled.siteHost) {
        FUZZ_CHECK(file.find(settings.siteHost.view()) != std::string_view::npos);
        const Text address = Text("http://") + settings.siteHost + "/";
        FUZZ_CHECK(!web::UrlHost(address).empty());
        FUZZ_CHECK(PortInRange(address));
        FUZZ_CHECK(web::UrlPath(address) == Text("/"));
    }
    if (settings.generatorHome != kCompiled.generatorHome) {
        const std::string_view home = settings.generatorHome.view();
        FUZZ_CHECK(file.find(home) != std::string_view::npos);
        FUZZ_CHECK(fuzz::SameIgnoringAsciiCase(home.substr(0, 7), "http://") ||
                   fuzz::SameIgnoringAsciiCase(home.substr(0, 8), "https://"));
        FUZZ_CHECK(std::none_of(home.begin(), home.end(), [](char c) { return c <= ' ' || c >= 0x7F; }));
    }
    // A file is taken whole or not at all: one more line that is no setting spoils all of it.
    const std::string spoiled = std::string(file) + "\nnot a setting\n";
    FUZZ_CHECK(std::holds_alternative<app::SettingsFileFault>(app::ParseSettingsFile(spoiled, kCompiled)) ||
               spoiled.size() > app::kMaxSettingsFileBytes);
    return 0;
}
