#include "site_argument.h"

#include <algorithm>

#include "web/ascii_case.h"
#include "web/url_parts.h"

namespace plakaru::check {

std::optional<std::string> SiteOrigin(std::string_view argument) {
    constexpr std::string_view kHttp = "http://";
    std::string_view hostPort = argument;
    if (hostPort.size() >= kHttp.size() && web::EqualsIgnoringCase(hostPort.substr(0, kHttp.size()), kHttp)) {
        hostPort.remove_prefix(kHttp.size());
    } else if (hostPort.find("://") != std::string_view::npos) {
        return std::nullopt;  // https, or another scheme
    }
    // Only one slash goes, so "host//" still holds one and is refused below.
    if (hostPort.ends_with('/')) hostPort.remove_suffix(1);
    if (hostPort.empty() || hostPort.find_first_of("/?#@ \t") != std::string_view::npos) return std::nullopt;
    const std::size_t colon = hostPort.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = hostPort.substr(colon + 1);
        // The split is at the first colon, so "a:1:2" gives the port "1:2" and fails on digits;
        // "70000" passes here and is left to the range check.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
    }
    // The host and the port as the program's requests read them from an address.
    const Text address("http://" + std::string(hostPort) + "/");
    const Text host = web::UrlHost(address);
    const int port = web::UrlPort(address);
    if (host.size() == 0 || port < 1 || port > 65535) return std::nullopt;
    return "http://" + host.str() + ":" + std::to_string(port);
}

}  // namespace plakaru::check
