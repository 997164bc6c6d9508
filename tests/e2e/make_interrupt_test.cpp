// plakaru-make interrupted while its pictures are still downloading: Ctrl+C ends it with status
// 130 at once, and the connections of the downloads under way are closed, however long the
// pictures would take. The demo site is reached through a loopback front that trickles the
// command's own picture downloads (trickle_front.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "site_process.h"
#include "trickle_front.h"

namespace plakaru::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
    const TrickleFront front(site);

    const fs::path folder = fs::temp_directory_path() / ("plakaru-interrupt-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "names.txt") << "第一\tone\n第二\ttwo\n";
    const std::string at = front.hostAndPort();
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
    while (front.Trickling() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    const bool bothTrickling = front.Trickling() == 2;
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
                static_cast<long long>(took.count()), front.Trickling(), TrickleFront::kTrickleSeconds);
    EXPECT_TRUE(bothTrickling);
    EXPECT_EQ(status, 130);
    // The front saw both downloads' connections closed, long before their pictures would end.
    const auto closing = std::chrono::steady_clock::now() + 10s;
    while (front.Closed() < 2 && std::chrono::steady_clock::now() < closing) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(front.Closed(), 2U);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace plakaru::testing
