#include "serve/serve_options.h"

#include <charconv>
#include <limits>

namespace plakaru::serve {

namespace {

template <typename Number>
std::optional<Number> Parse(std::string_view text, Number least, Number most) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// "HOST:PORT", "[IPV6]:PORT"; "localhost" is the IPv4 loopback address.
std::optional<platform::ListenAddress> ParseListen(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const auto port = Parse<int>(text.substr(colon + 1), 0, 65535);
    if (!port || host.empty()) return std::nullopt;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    if (host == "localhost") host = "127.0.0.1";
    return platform::ListenAddress{std::string(host), *port};
}

}  // namespace

bool IsLoopback(std::string_view host) {
    return host.starts_with("127.") || host == "::1";
}

std::string_view ServeUsage() {
    return "Usage: plakaru-serve [OPTION]...\n"
           "Serves the site's pictures over HTTP: GET /pictures/ID/LINE1/LINE2/LINE3/LINE4.\n"
           "\n"
           "  --listen HOST:PORT    address to listen on (default 127.0.0.1:8046); an address\n"
           "                        other than loopback serves every network that reaches it\n"
           "  --jobs K              hidden pages making pictures at once (default 4, up to 32)\n"
           "  --queue N             pictures waiting for a page before 503 (default 32)\n"
           "  --cache DIR           where made pictures are kept (default: $CACHE_DIRECTORY as a\n"
           "                        service, else $XDG_CACHE_HOME/plakaru/pictures)\n"
           "  --cache-size BYTES    bound on the cache (default 536870912)\n"
           "  --max-age SECONDS     lifetime given to clients (default 86400)\n"
           "  --timeout SECONDS     a picture not made within it is answered 504 (default 30)\n"
           "  --refresh SECONDS     how often the catalogue and version record are read (default 300)\n"
           "  --help                this text\n"
           "  --version             the program's version\n";
}

std::variant<ServeOptions, std::string> ParseServeOptions(const std::vector<std::string>& arguments) {
    ServeOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help") {
            options.help = true;
            continue;
        }
        if (i + 1 >= arguments.size()) return "unknown option or missing value: " + name;
        const std::string_view value = arguments[++i];
        const auto bad = [&name, value] { return name + " does not take \"" + std::string(value) + "\""; };
        if (name == "--listen") {
            const auto listen = ParseListen(value);
            if (!listen) return bad();
            options.listen = *listen;
        } else if (name == "--jobs") {
            const auto jobs = Parse<int>(value, 1, 32);
            if (!jobs) return bad();
            options.jobs = *jobs;
        } else if (name == "--queue") {
            const auto queue = Parse<std::size_t>(value, 0, 100'000);
            if (!queue) return bad();
            options.queue = *queue;
        } else if (name == "--cache") {
            if (value.empty()) return bad();
            options.cacheFolder = std::string(value);
        } else if (name == "--cache-size") {
            const auto bytes = Parse<std::uint64_t>(value, 1, std::numeric_limits<std::uint64_t>::max());
            if (!bytes) return bad();
            options.cacheBytes = *bytes;
        } else if (name == "--max-age" || name == "--timeout" || name == "--refresh") {
            const auto seconds = Parse<long>(value, name == "--max-age" ? 0 : 1, 31'536'000);
            if (!seconds) return bad();
            (name == "--max-age"   ? options.maxAge
             : name == "--timeout" ? options.timeout
                                   : options.refresh) = std::chrono::seconds(*seconds);
        } else {
            return "unknown option: " + name;
        }
    }
    return options;
}

}  // namespace plakaru::serve
