// The address split (UrlHost, UrlPort, UrlPath) on any address a page or the catalogue gives.

#include <string>

#include "fuzz_support.h"
#include "web/url_parts.h"

using namespace plakaru;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text address(fuzz::AsView(data, size));
    const std::string_view whole = address.view();
    const Text host = web::UrlHost(address);
    const int port = web::UrlPort(address);
    const Text path = web::UrlPath(address);

    // The host name is one piece of the host part: no path and no port in it.
    FUZZ_CHECK(host.view().find('/') == std::string_view::npos);
    FUZZ_CHECK(host.view().find(':') == std::string_view::npos);
    FUZZ_CHECK(host.size() <= whole.size());
    FUZZ_CHECK(port >= 0);
    // The path is the address's tail from a "/", or "/" when the address has none after the host.
    FUZZ_CHECK(!path.empty() && path.view().front() == '/');
    FUZZ_CHECK(path.str() == "/" || whole.ends_with(path.view()));
    // Put together again from its pieces, the address splits into the same pieces.
    const Text rebuilt = Text("http://") + host + ":" + Text(std::to_string(port)) + path;
    FUZZ_CHECK(web::UrlHost(rebuilt) == host);
    FUZZ_CHECK(web::UrlPort(rebuilt) == port);
    FUZZ_CHECK(web::UrlPath(rebuilt) == path);
    return 0;
}
