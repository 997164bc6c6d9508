// Throughput of HttpFetch on the libcurl client, in plakaru-fetch (on its console event loop)
// and in qt_loop_fetch (on the program's Qt event loop with a window open, as users download),
// against two yardsticks, each a whole process fetching the same 64 MiB body from one loopback
// server and writing it to /dev/null, in alternating rounds:
//   - plain_libcurl_fetch, a plain libcurl program that also keeps the whole body in memory
//     before writing it out (the fair comparison: both pay for touching 64 MiB of fresh memory);
//   - the curl command, which streams the body and never holds it.
// The body sits exactly at HttpFetch's default size limit (64 MiB), which a body may reach but
// not pass. Process start-up counts for all three alike. At the end, plakaru-fetch meets a body
// that never ends: it must give up at the size limit with its memory near that limit.
//
// The Qt loop runs on an X display, as users download: without one (no DISPLAY or
// WAYLAND_DISPLAY), the benchmark runs itself again under `xvfb-run -a`, never offscreen. The
// same programs also fetch a body of one byte, so that each one's start-up can be told apart
// from its download: the ratios are given whole and without start-up.
//
// usage: http_fetch_bench [PAIRS]   (default 7, after one uncounted warm-up round)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace {

constexpr std::size_t kBodySize = std::size_t{64} * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct ProcessRun {
    double seconds = -1.0;
    int status = -1;
    long maxResidentKiB = 0;
};

// One whole process, its standard output going to /dev/null.
ProcessRun RunProcess(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Seconds the process takes; negative when it fails (plakaru-fetch and the plain program exit 1
// on an empty or failed transfer).
double TimeProcess(const std::vector<std::string>& command) {
    const ProcessRun run = RunProcess(command);
    return run.status == 0 ? run.seconds : -1.0;
}

double Rate(double seconds) {
    return kBodySize / kMiB / seconds;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::vector<char*> again = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i) again.push_back(argv[i]);
        again.push_back(nullptr);
        std::fflush(stdout);
        execvp(again[0], again.data());
        std::fprintf(stderr, "http_fetch_bench: no display, and xvfb-run could not be run\n");
        return 2;
    }
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    auto body = std::make_shared<const std::string>(kBodySize, 'b');
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) + "\r\n\r\n";
    const plakaru::testing::LoopbackServer server([&](const std::string& request, int) {
        if (request.starts_with("GET /tiny.gif "))
            return plakaru::testing::Reply("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nG");
        if (request.starts_with("GET /endless ")) {
            plakaru::testing::Reply reply("HTTP/1.1 200 OK\r\n\r\n");
            reply.repeat.assign(std::size_t{64} * 1024, 'e');
            return reply;
        }
        plakaru::testing::Reply reply(head);
        reply.shared = body;
        return reply;
    });
    const std::string address = server.Address("/large.gif");

    const struct {
        const char* name;
        std::vector<std::string> command;
    } programs[] = {
        {"plakaru-fetch", {PLAKARU_FETCH_PATH, address}},
        {"plain libcurl, in memory", {PLAIN_LIBCURL_FETCH_PATH, address}},
        {"curl -s -o /dev/null", {"curl", "-s", "-o", "/dev/null", address}},
        {"HttpFetch on the Qt loop", {QT_LOOP_FETCH_PATH, address}},
    };
    const std::string tiny = server.Address("/tiny.gif");
    std::vector<std::vector<double>> times(std::size(programs));
    std::vector<double> plainStarts;  // the plain program and the Qt loop on a body of one byte
    std::vector<double> qtStarts;
    std::vector<double> pairRatios;    // plakaru-fetch against the plain program, round by round
    std::vector<double> qtPairRatios;  // the same for HttpFetch on the Qt loop
    for (int round = 0; round <= pairs; ++round) {
        std::vector<double> roundTimes;
        for (const auto& program : programs) {
            const double seconds = TimeProcess(program.command);
            if (seconds < 0) {
                std::fprintf(stderr, "http_fetch_bench: %s failed\n", program.name);
                return 1;
            }
            roundTimes.push_back(seconds);
        }
        const double plainStart = TimeProcess({PLAIN_LIBCURL_FETCH_PATH, tiny});
        const double qtStart = TimeProcess({QT_LOOP_FETCH_PATH, tiny});
        if (plainStart < 0 || qtStart < 0) {
            std::fprintf(stderr, "http_fetch_bench: a fetch of one byte failed\n");
            return 1;
        }
        if (round == 0) continue;  // warm-up
        plainStarts.push_back(plainStart);
        qtStarts.push_back(qtStart);
        for (std::size_t i = 0; i < roundTimes.size(); ++i) times[i].push_back(roundTimes[i]);
        pairRatios.push_back(roundTimes[1] / roundTimes[0]);
        qtPairRatios.push_back(roundTimes[1] / roundTimes[3]);
    }

    std::printf("body: 64 MiB from 127.0.0.1, whole processes writing to /dev/null, %d rounds, medians\n",
                pairs);
    std::vector<double> medians;
    for (std::size_t i = 0; i < std::size(programs); ++i) {
        medians.push_back(Median(times[i]));
        std::printf("  %-26s %8.1f ms  %8.1f MiB/s\n", programs[i].name, medians[i] * 1000, Rate(medians[i]));
    }
    std::sort(pairRatios.begin(), pairRatios.end());
    std::printf("ratio plakaru-fetch / plain libcurl in memory: %.2f  (pairs %.2f-%.2f; target >= 0.80)\n",
                Rate(medians[0]) / Rate(medians[1]), pairRatios.front(), pairRatios.back());
    std::printf("ratio plakaru-fetch / streaming curl:          %.2f\n", Rate(medians[0]) / Rate(medians[2]));
    std::sort(qtPairRatios.begin(), qtPairRatios.end());
    std::printf("ratio HttpFetch on the Qt loop / plain libcurl: %.2f  (pairs %.2f-%.2f; target >= 0.80)\n",
                Rate(medians[3]) / Rate(medians[1]), qtPairRatios.front(), qtPairRatios.back());

    const double plainStart = Median(plainStarts);
    const double qtStart = Median(qtStarts);
    std::printf("start-up and a body of one byte: plain libcurl %.1f ms, HttpFetch on the Qt loop %.1f ms\n",
                plainStart * 1000, qtStart * 1000);
    std::printf("ratio HttpFetch on the Qt loop / plain libcurl without start-up: %.2f\n",
                (medians[1] - plainStart) / (medians[3] - qtStart));

    const ProcessRun endless = RunProcess({PLAKARU_FETCH_PATH, server.Address("/endless")});
    std::printf("endless body: plakaru-fetch exits %d after %.1f ms, max resident %.1f MiB\n", endless.status,
                endless.seconds * 1000, endless.maxResidentKiB / 1024.0);
    return endless.status == 1 ? 0 : 1;
}
