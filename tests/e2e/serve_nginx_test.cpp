// Debian's nginx with the shipped configuration in front of two plakaru-serve copies: a
// repeated request is answered by nginx without reaching a copy, and twenty identical requests
// at once cost the site one render. The configuration is the packaged file, its addresses
// replaced by free loopback ports and its cache folder by one of the test's own.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve_process.h"
#include "site_process.h"

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

// A loopback port free at the moment of asking.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// nginx in the foreground, with a prefix folder of its own.
class Nginx {
public:
    Nginx(const std::string& folder, const std::string& config) {
        const std::string file = folder + "/nginx.conf";
        std::ofstream(file) << config;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execl(PLAKARU_NGINX, PLAKARU_NGINX, "-p", folder.c_str(), "-c", file.c_str(), "-e",
                    (folder + "/error.log").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

private:
    pid_t pid_ = -1;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

double Summed(const std::vector<const ServeProcess*>& copies, const std::string& sample) {
    double sum = 0;
    for (const ServeProcess* copy : copies) sum += MetricValue(Http(copy->Address("/metrics")).body, sample);
    return sum;
}

// Pictures looked for by the copies: every picture request that reached one.
double Lookups(const std::vector<const ServeProcess*>& copies) {
    return Summed(copies, "plakaru_serve_cache_hits_total") +
           Summed(copies, "plakaru_serve_cache_misses_total");
}

TEST(ServeBehindNginx, RepeatsStayInNginxAndTwentyAtOnceCostOneRender) {
    const SiteProcess site({"--render-time", "1000"});
    TemporaryFolder folder;
    ServeProcess first(site.hostAndPort(), {"--cache", folder.path() + "/first"});
    ServeProcess second(site.hostAndPort(), {"--cache", folder.path() + "/second"});
    ASSERT_TRUE(first.WaitHealthy());
    ASSERT_TRUE(second.WaitHealthy());
    const std::vector<const ServeProcess*> copies = {&first, &second};

    std::string site_config = ReadFile(PLAKARU_NGINX_SITE_CONFIG);
    const int port = FreePort();
    ASSERT_TRUE(ReplaceOnce(site_config, "server 127.0.0.1:8046;",
                            "server 127.0.0.1:" + std::to_string(first.port()) + ";"));
    ASSERT_TRUE(ReplaceOnce(site_config, "server 127.0.0.1:8047;",
                            "server 127.0.0.1:" + std::to_string(second.port()) + ";"));
    ASSERT_TRUE(
        ReplaceOnce(site_config, "listen 127.0.0.1:8080;", "listen 127.0.0.1:" + std::to_string(port) + ";"));
    ASSERT_TRUE(ReplaceOnce(site_config, "/var/cache/nginx/plakaru-serve", folder.path() + "/nginx-cache"));
    const std::string prefix = folder.path();
    const std::string config =
        "user root;\nworker_processes 2;\npid " + prefix + "/nginx.pid;\ndaemon off;\n" + "error_log " +
        prefix + "/error.log;\nevents { worker_connections 256; }\nhttp {\n" + "access_log " + prefix +
        "/access.log;\nclient_body_temp_path " + prefix + "/body;\n" + "proxy_temp_path " + prefix +
        "/proxy;\nfastcgi_temp_path " + prefix + "/fastcgi;\n" + "uwsgi_temp_path " + prefix +
        "/uwsgi;\nscgi_temp_path " + prefix + "/scgi;\n" + site_config + "\n}\n";
    const Nginx nginx(prefix, config);
    const std::string front = "http://127.0.0.1:" + std::to_string(port);
    HttpResult health;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         health.status != 200 && std::chrono::steady_clock::now() < deadline;) {
        health = Http(front + "/healthz");
        if (health.status != 200) std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(health.status, 200) << ReadFile(prefix + "/error.log");

    {
        SCOPED_TRACE("a repeated request is answered by nginx");
        const HttpResult made = Http(front + "/pictures/1/again");
        ASSERT_EQ(made.status, 200);
        EXPECT_EQ(made.Header("x-cache-status"), "MISS");
        const double lookups = Lookups(copies);
        EXPECT_EQ(lookups, 1);
        const HttpResult repeated = Http(front + "/pictures/1/again");
        EXPECT_EQ(repeated.status, 200);
        EXPECT_EQ(repeated.body, made.body);
        EXPECT_EQ(repeated.Header("x-cache-status"), "HIT");
        EXPECT_EQ(repeated.Header("etag"), made.Header("etag"));
        EXPECT_EQ(Lookups(copies), lookups);
    }
    {
        SCOPED_TRACE("twenty identical requests at once");
        const double before = Summed(copies, "plakaru_serve_renders_total{outcome=\"made\"}");
        std::vector<std::future<HttpResult>> answers;
        for (int i = 0; i < 20; ++i)
            answers.push_back(
                std::async(std::launch::async, [&front] { return Http(front + "/pictures/2/together"); }));
        std::string body;
        for (auto& answer : answers) {
            const HttpResult result = answer.get();
            EXPECT_EQ(result.status, 200);
            if (body.empty()) body = result.body;
            EXPECT_EQ(result.body, body);
        }
        EXPECT_FALSE(body.empty());
        EXPECT_EQ(Summed(copies, "plakaru_serve_renders_total{outcome=\"made\"}") - before, 1);
        EXPECT_EQ(Lookups(copies), 2) << "only one of the twenty reached a copy";
    }
}

}  // namespace
}  // namespace plakaru::testing
