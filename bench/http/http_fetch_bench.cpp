// Throughput of HttpFetch on the libcurl client against the curl command, side by side: both
// fetch the same 16 MiB body from one loopback server, in alternating rounds.
//
// HttpFetch runs with its event pass before every 512-byte piece; the event loop here is the
// console one, whose pass is cheap (no windows), so the figure is the cost of the routine and the
// client themselves. For curl the transfer time it reports itself (%{time_total}) is used, so its
// process start-up does not count against it.
//
// usage: http_fetch_bench [ROUNDS]

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console_event_loop.h"
#include "loopback_server.h"
#include "platform/curl/curl_internet_client.h"
#include "web/http_fetch.h"

namespace {

constexpr std::size_t kBodySize = std::size_t{16} * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds one HttpFetch takes; negative when the body came back wrong.
double TimeHttpFetch(plakaru::platform::InternetClient& internet, plakaru::platform::EventLoop& events,
                     const std::string& address) {
    const auto start = std::chrono::steady_clock::now();
    const plakaru::Bytes body = plakaru::web::HttpFetch(internet, events, plakaru::Text(address));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return body.size() == kBodySize ? took.count() : -1.0;
}

// The transfer time curl reports for itself; negative when it failed or fetched a wrong size.
double TimeCurl(const std::string& address) {
    const std::string command = "curl -s -o /dev/null -w '%{time_total} %{size_download}' '" + address + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double seconds = -1.0;
    double size = 0.0;
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &seconds, &size) != 2) return -1.0;
    return static_cast<std::size_t>(size) == kBodySize ? seconds : -1.0;
}

// Seconds it takes only to keep a 16 MiB body the way the routine does, 512 bytes at a time,
// with no network involved: the floor the allocator and the page faults set.
double TimeKeepingBody() {
    const std::array<char, 512> piece{};
    const auto start = std::chrono::steady_clock::now();
    plakaru::Bytes body;
    while (body.size() < kBodySize) body.Append(piece.data(), piece.size());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

struct Medians {
    double fetch = -1.0;
    double curl = -1.0;
    double keep = -1.0;
};

// Alternating rounds of HttpFetch and curl after one uncounted warm-up round.
Medians RunRounds(int rounds, const std::function<double()>& fetch, const std::string& address) {
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> keeping;
    for (int round = 0; round <= rounds; ++round) {
        keeping.push_back(TimeKeepingBody());
        const double ourTime = fetch();
        const double curlTime = TimeCurl(address);
        if (ourTime < 0 || curlTime < 0) {
            std::fprintf(stderr, "http_fetch_bench: a transfer failed (HttpFetch %.3f s, curl %.3f s)\n",
                         ourTime, curlTime);
            return {};
        }
        if (round == 0) continue;
        ours.push_back(ourTime);
        theirs.push_back(curlTime);
    }
    return {Median(ours), Median(theirs), Median(keeping)};
}

void Print(const char* allocator, const Medians& medians) {
    const double ourRate = kBodySize / kMiB / medians.fetch;
    const double curlRate = kBodySize / kMiB / medians.curl;
    std::printf("%s\n", allocator);
    std::printf("  HttpFetch (libcurl client): %8.1f ms  %8.1f MiB/s\n", medians.fetch * 1000, ourRate);
    std::printf("  curl -s -o /dev/null:       %8.1f ms  %8.1f MiB/s\n", medians.curl * 1000, curlRate);
    std::printf("  ratio HttpFetch / curl:     %8.2f  (target >= 0.80)\n", ourRate / curlRate);
    std::printf("  (keeping 16 MiB in 512-byte appends alone, no network: %.1f ms)\n", medians.keep * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    auto body = std::make_shared<const std::string>(kBodySize, 'b');
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) + "\r\n\r\n";
    const plakaru::testing::LoopbackServer server([&](const std::string&, int) {
        plakaru::testing::Reply reply(head);
        reply.shared = body;
        return reply;
    });
    const std::string address = server.Address("/large.gif");

    long passes = 0;
    plakaru::console::ConsoleEventLoop events([&passes] { ++passes; });
    plakaru::platform::curl::CurlInternetClient internet(events);
    const auto fetch = [&] { return TimeHttpFetch(internet, events, address); };

    std::printf("body: 16 MiB from 127.0.0.1, %d rounds each, medians\n", rounds);
    const Medians defaults = RunRounds(rounds, fetch, address);
    if (defaults.fetch < 0) return 1;
    std::printf("event passes per HttpFetch: %ld (one before each of the %zu pieces and the final read)\n",
                passes / (rounds + 1), kBodySize / 512);
    Print("allocator defaults:", defaults);

    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    const Medians kept = RunRounds(rounds, fetch, address);
    if (kept.fetch < 0) return 1;
    Print("allocator keeping freed memory:", kept);
    return 0;
}
