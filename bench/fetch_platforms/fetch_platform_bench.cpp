// HttpFetch on this platform's Internet client (WinINet on Windows, libcurl on Linux) against
// a given loopback address: one uncounted warm-up, then ROUNDS timed fetches. Built for both
// platforms from this one source so run.sh can put the two side by side on the same server.
//
// usage: fetch_platform_bench ADDRESS EXPECTED_SIZE [ROUNDS]
// prints: CLIENT median_seconds MiB_per_second

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_event_loop.h"
#include "web/http_fetch.h"

#ifdef _WIN32
#include "backends/win32/wininet_client.h"
using PlatformInternetClient = plakaru::platform::win32::WinInetClient;
constexpr const char* kClientName = "WinINet";
#else
#include "backends/curl/curl_internet_client.h"
using PlatformInternetClient = plakaru::platform::curl::CurlInternetClient;
constexpr const char* kClientName = "libcurl";
#endif

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fetch_platform_bench ADDRESS EXPECTED_SIZE [ROUNDS]\n");
        return 2;
    }
    const plakaru::Text address{std::string(argv[1])};
    const std::size_t expected = std::strtoull(argv[2], nullptr, 10);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    plakaru::console::ConsoleEventLoop events;
    PlatformInternetClient internet(events);
    std::vector<double> seconds;
    for (int round = 0; round <= rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const plakaru::Bytes body = plakaru::web::HttpFetch(internet, events, address);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (body.size() != expected) {
            std::fprintf(stderr, "fetch_platform_bench: got %zu bytes, expected %zu\n", body.size(), expected);
            return 1;
        }
        if (round > 0) seconds.push_back(took.count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%s %.3f %.1f\n", kClientName, median, static_cast<double>(expected) / (1024.0 * 1024.0) / median);
    return 0;
}
