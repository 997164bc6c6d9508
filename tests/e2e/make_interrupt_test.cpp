// plakaru-make interrupted while its pictures are still downloading: Ctrl+C ends it with status
// 130 at once, and the connections of the downloads under way are closed, however long the
// pictures would take. The demo site is reached through a small loopback front that passes
// every request on, except the command's own picture downloads, which it trickles at a byte a
// second (the page's own load of the picture gets it whole, so the page shows it as ready).

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "site_process.h"

namespace plakaru::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far longer than the test waits: a download of it ends only by a cancel.
constexpr int kTrickleSeconds = 90;
// The picture downloads name this agent; the browser pages do not.
constexpr std::string_view kDownloadAgent = "MSIE 6.0";

size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The site's answer at `path`, as a whole response naming the front instead of the site.
std::string PassOn(const SiteProcess& site, const std::string& path, const std::string& front) {
    CURL* curl = curl_easy_init();
    const std::string address = "http://" + site.hostAndPort() + path;
    std::string body;
    std::string head;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &head);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode result = curl_easy_perform(curl);
    long status = 502;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    const std::string contentType = type != nullptr ? "Content-Type: " + std::string(type) + "\r\n" : "";
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) return HttpResponse("502 Bad Gateway", "");
    Replace(body, site.hostAndPort(), front);
    return HttpResponse(std::to_string(status) + " Passed", body, contentType);
}

std::string PathOf(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// Status of the child once it ends within `limit`; -1 when it did not.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

TEST(MakeInterrupt, CtrlCEndsTheCommandAtOnceWhilePicturesAreStillDownloading) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    std::atomic<int> frontPort{0};
    std::atomic<int> trickling{0};
    LoopbackServer front([&](const std::string& request, int) {
        const std::string path = PathOf(request);
        if (path.starts_with("/render/") && request.find(kDownloadAgent) != std::string::npos) {
            ++trickling;
            Reply reply("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                        std::to_string(kTrickleSeconds) + "\r\n\r\n\xFF");
            reply.repeat = "x";
            reply.interval = 1s;
            return reply;
        }
        return Reply(PassOn(site, path, "127.0.0.1:" + std::to_string(frontPort.load())));
    });
    frontPort = front.port();

    const fs::path folder = fs::temp_directory_path() / ("plakaru-interrupt-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "names.txt") << "第一\tone\n第二\ttwo\n";
    const std::string at = "127.0.0.1:" + std::to_string(front.port());
    std::vector<std::string> argv = {PLAKARU_MAKE_AT, at, "--template", "1", "--batch", "names.txt",
                                     "--out",         "pictures", "--jobs", "2"};
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        std::vector<char*> raw;
        for (auto& argument : argv) raw.push_back(argument.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    // Both pictures are downloading, a byte a second.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (trickling.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    const bool bothTrickling = trickling.load() == 2;
    std::this_thread::sleep_for(1500ms);

    const auto interrupted = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    const int status = WaitFor(pid, 10s);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - interrupted);
    if (status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::printf("plakaru-make ended %lld ms after Ctrl+C, with %d pictures trickling (each would take %d s)\n",
                static_cast<long long>(took.count()), trickling.load(), kTrickleSeconds);
    EXPECT_TRUE(bothTrickling);
    EXPECT_EQ(status, 130);
    // The front saw both downloads' connections closed, long before their pictures would end.
    const auto closing = std::chrono::steady_clock::now() + 10s;
    while (front.ClosedByClient() < 2 && std::chrono::steady_clock::now() < closing) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(front.ClosedByClient(), 2U);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace plakaru::testing
