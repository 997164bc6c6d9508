// plakaru-serve end to end against the bundled demo site: every address, every bad request,
// identical requests sharing a render, 304, the queue's bound, the time-out, a site gone, the
// cache kept across a restart (a damaged entry made anew) and the drain on SIGTERM.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QString>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "serve_process.h"
#include "site_pictures.h"
#include "site_process.h"

namespace plakaru::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Lines as the page takes them, and the same percent-encoded in an address.
const demosite::SignLines kLines = {QStringLiteral("你好"), QStringLiteral("plakaru serve"), QString(),
                                    QString()};
const std::string kLinesPath = "/%E4%BD%A0%E5%A5%BD/plakaru%20serve";

std::string Metrics(const ServeProcess& serve) {
    return Http(serve.Address("/metrics")).body;
}

void ExpectError(const HttpResult& result, long status) {
    EXPECT_EQ(result.status, status) << result.body;
    EXPECT_EQ(result.Header("cache-control"), "no-store");
    EXPECT_EQ(result.Header("content-type"), "application/json");
    const Json body = Json::parse(result.body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("error") && body["error"].is_string()) << result.body;
}

// Waits (bounded) until the metrics sample reaches the value.
bool WaitForMetric(const ServeProcess& serve, const std::string& sample, double value) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (MetricValue(Metrics(serve), sample) >= value) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string Origin(const SiteProcess& site) {
    return "http://" + site.hostAndPort();
}

TEST(ServeAtTheSite, EachAddressAnswersAsDocumented) {
    const SiteProcess site;
    ASSERT_NE(site.port(), 0);
    TemporaryFolder cache;
    ServeProcess serve(site.hostAndPort(), {"--cache", cache.path(), "--max-age", "3600"});
    ASSERT_TRUE(serve.WaitHealthy());

    const HttpResult health = Http(serve.Address("/healthz"));
    EXPECT_EQ(health.body, "ok\n");

    const HttpResult templates = Http(serve.Address("/templates"));
    ASSERT_EQ(templates.status, 200);
    const Json list = Json::parse(templates.body);
    ASSERT_EQ(list.size(), demosite::Templates().size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]["id"], i + 1);
        EXPECT_EQ(list[i]["title"], demosite::Templates()[i].title);
        EXPECT_EQ(list[i]["picture"], "/pictures/" + std::to_string(i + 1));
    }

    // A still, the animation and the template that serves its pictures only within a session.
    for (const std::size_t index : {std::size_t{0}, std::size_t{4}, std::size_t{5}}) {
        const demosite::Template& tmpl = demosite::Templates()[index];
        SCOPED_TRACE(tmpl.id);
        const std::string path = "/pictures/" + std::to_string(index + 1) + kLinesPath;
        const HttpResult picture = Http(serve.Address(path));
        ASSERT_EQ(picture.status, 200);
        EXPECT_EQ(picture.body, SitePicture(Origin(site), tmpl, kLines));
        EXPECT_EQ(picture.Header("content-type"), demosite::MediaType(tmpl.format));
        EXPECT_EQ(picture.Header("cache-control"), "public, max-age=3600");
        const HttpResult head = Http(serve.Address(path), "HEAD");
        EXPECT_EQ(head.status, 200);
        EXPECT_TRUE(head.body.empty());
        EXPECT_EQ(head.Header("etag"), picture.Header("etag"));
        EXPECT_EQ(head.Header("content-length"), std::to_string(picture.body.size()));
    }

    const HttpResult posted = Http(serve.Address("/pictures"), "POST", {"Content-Type: application/json"},
                                   R"({"template": 2, "lines": ["你好", "plakaru serve"]})");
    ASSERT_EQ(posted.status, 201);
    EXPECT_EQ(posted.Header("location"), "/pictures/2" + std::string("/%E4%BD%A0%E5%A5%BD/plakaru%20serve"));
    const double hits = MetricValue(Metrics(serve), "plakaru_serve_cache_hits_total");
    const HttpResult located = Http(serve.Address(posted.Header("location")));
    EXPECT_EQ(located.body, SitePicture(Origin(site), demosite::Templates()[1], kLines));
    EXPECT_EQ(located.Header("etag"), posted.Header("etag"));

    const std::string metrics = Metrics(serve);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_cache_hits_total"), hits + 1);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_renders_total{outcome=\"made\"}"), 4);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_render_seconds_count"), 4);
    for (const char* family :
         {"plakaru_serve_requests_total{status=\"200\"}", "plakaru_serve_cache_misses_total",
          "plakaru_serve_coalesced_requests_total", "plakaru_serve_queue_depth", "plakaru_serve_pages_busy",
          "plakaru_serve_render_seconds_bucket{le=\"+Inf\"}"}) {
        EXPECT_GE(MetricValue(metrics, family), 0) << family;
    }
}

TEST(ServeAtTheSite, EveryBadRequestIsRefusedWithItsStatusAndNoStore) {
    const SiteProcess site;
    TemporaryFolder cache;
    ServeProcess serve(site.hostAndPort(), {"--cache", cache.path()});
    ASSERT_TRUE(serve.WaitHealthy());
    struct Row {
        std::string method;
        std::string path;
        std::string body;
        long status;
    };
    const Row rows[] = {
        {"GET", "/pictures/99/a", "", 404},
        {"GET", "/pictures/x/a", "", 404},
        {"GET", "/elsewhere", "", 404},
        {"GET", "/pictures/1/%FF%FE", "", 400},
        {"GET", "/pictures/1/a%00b", "", 400},
        {"GET", "/pictures/1/a/b/c/d/e", "", 400},
        {"GET", "/pictures/1/" + std::string(5000, 'x'), "", 414},
        {"GET", "/pictures/1/" + std::string(65, 'x'), "", 422},
        {"POST", "/pictures", "{", 400},
        {"POST", "/pictures", R"({"template": 1, "lines": [")" + std::string(65, 'x') + "\"]}", 422},
        {"POST", "/pictures", std::string(32 * 1024, ' '), 413},
        {"DELETE", "/pictures/1", "", 405},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method + " " + row.path.substr(0, 60));
        ExpectError(Http(serve.Address(row.path), row.method, {}, row.body), row.status);
    }
    EXPECT_EQ(MetricValue(Metrics(serve), "plakaru_serve_renders_total{outcome=\"made\"}"), 0);
}

TEST(ServeAtTheSite, IdenticalRequestsShareOneRenderAndAKnownTagIs304) {
    const SiteProcess site({"--render-time", "1000"});
    TemporaryFolder cache;
    ServeProcess serve(site.hostAndPort(), {"--cache", cache.path()});
    ASSERT_TRUE(serve.WaitHealthy());
    const std::string address = serve.Address("/pictures/3" + kLinesPath);
    std::vector<std::future<HttpResult>> answers;
    for (int i = 0; i < 8; ++i)
        answers.push_back(std::async(std::launch::async, [address] { return Http(address); }));
    const std::string expected = SitePicture(Origin(site), demosite::Templates()[2], kLines);
    std::string tag;
    for (auto& answer : answers) {
        const HttpResult result = answer.get();
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, expected);
        tag = result.Header("etag");
    }
    const std::string metrics = Metrics(serve);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_renders_total{outcome=\"made\"}"), 1);
    // Those that came after the picture was made found it in the cache; the others shared its render.
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_coalesced_requests_total") +
                  MetricValue(metrics, "plakaru_serve_cache_hits_total"),
              7);
    const HttpResult unchanged = Http(address, "GET", {"If-None-Match: " + tag});
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_TRUE(unchanged.body.empty());
    EXPECT_EQ(unchanged.Header("etag"), tag);
    EXPECT_EQ(MetricValue(Metrics(serve), "plakaru_serve_renders_total{outcome=\"made\"}"), 1);
}

TEST(ServeAtTheSite, AFullQueueIs503WithRetryAfterAndASlowPicture504) {
    const SiteProcess site({"--render-time", "4000"});
    TemporaryFolder cache;
    ServeProcess serve(site.hostAndPort(),
                       {"--cache", cache.path(), "--jobs", "1", "--queue", "0", "--timeout", "2"});
    ASSERT_TRUE(serve.WaitHealthy());
    auto slow = std::async(std::launch::async, [&serve] { return Http(serve.Address("/pictures/1/slow")); });
    ASSERT_TRUE(WaitForMetric(serve, "plakaru_serve_pages_busy", 1));
    const HttpResult refused = Http(serve.Address("/pictures/1/another"));
    ExpectError(refused, 503);
    EXPECT_FALSE(refused.Header("retry-after").empty());
    ExpectError(slow.get(), 504);
}

TEST(ServeAtTheSite, ASiteThatCannotBeReachedIs502) {
    SiteProcess site;
    TemporaryFolder cache;
    ServeProcess serve(site.hostAndPort(), {"--cache", cache.path()});
    ASSERT_TRUE(serve.WaitHealthy());
    site.Stop();
    ExpectError(Http(serve.Address("/pictures/1/unreachable")), 502);
}

TEST(ServeAtTheSite, AnExpiredVersionMakesHealthAndPictures503WithTheReason) {
    TemporaryFolder folder;
    const std::string record = folder.path() + "/record.txt";
    std::ofstream(record)
        << "官方版本：2.0←\r\n官方公告：请更新←\r\n更新内容：新模板←\r\n下载地址：http://127.0.0.1/←";
    const SiteProcess site({"--version-file", record});
    ServeProcess serve(site.hostAndPort(), {"--cache", folder.path() + "/cache"});
    ASSERT_NE(serve.port(), 0);
    // Until the record has been read the reason is another one.
    HttpResult health;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    do {
        health = Http(serve.Address("/healthz"));
        std::this_thread::sleep_for(20ms);
    } while (health.body.find("2.0") == std::string::npos && std::chrono::steady_clock::now() < deadline);
    ExpectError(health, 503);
    EXPECT_NE(health.body.find("2.0"), std::string::npos) << health.body;
    ExpectError(Http(serve.Address("/pictures/1/a")), 503);
}

TEST(ServeAtTheSite, ARestartKeepsTheCacheAndADamagedEntryIsMadeAnew) {
    const SiteProcess site;
    TemporaryFolder cache;
    const std::string kept = "/pictures/1/kept";
    const std::string damaged = "/pictures/1/damaged";
    std::string damagedTag;
    {
        ServeProcess first(site.hostAndPort(), {"--cache", cache.path()});
        ASSERT_TRUE(first.WaitHealthy());
        ASSERT_EQ(Http(first.Address(kept)).status, 200);
        const HttpResult made = Http(first.Address(damaged));
        ASSERT_EQ(made.status, 200);
        damagedTag = made.Header("etag");
        EXPECT_EQ(first.Stop(), 0);
    }
    // The entry is named by the picture's tag; it loses its last byte while no service runs.
    const std::string entry = cache.path() + "/" + damagedTag.substr(1, 64);
    ASSERT_TRUE(fs::exists(entry));
    fs::resize_file(entry, fs::file_size(entry) - 1);

    ServeProcess second(site.hostAndPort(), {"--cache", cache.path()});
    ASSERT_TRUE(second.WaitHealthy());
    const HttpResult keptAgain = Http(second.Address(kept));
    EXPECT_EQ(keptAgain.body,
              SitePicture(Origin(site), demosite::Templates()[0], {QStringLiteral("kept"), {}, {}, {}}));
    EXPECT_EQ(MetricValue(Metrics(second), "plakaru_serve_renders_total{outcome=\"made\"}"), 0);
    const HttpResult madeAnew = Http(second.Address(damaged));
    EXPECT_EQ(madeAnew.body,
              SitePicture(Origin(site), demosite::Templates()[0], {QStringLiteral("damaged"), {}, {}, {}}));
    EXPECT_EQ(madeAnew.Header("etag"), damagedTag);
    const std::string metrics = Metrics(second);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_renders_total{outcome=\"made\"}"), 1);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_cache_damaged_total"), 1);
    EXPECT_EQ(MetricValue(metrics, "plakaru_serve_cache_hits_total"), 1);
    // Made anew, it is whole again.
    EXPECT_EQ(Http(second.Address(damaged)).body, madeAnew.body);
}

TEST(ServeAtTheSite, SigtermLetsTheWaitingRequestFinishAndTakesNothingNew) {
    const SiteProcess site({"--render-time", "1500"});
    TemporaryFolder cache;
    ServeProcess serve(site.hostAndPort(), {"--cache", cache.path()});
    ASSERT_TRUE(serve.WaitHealthy());
    const std::string address = serve.Address("/pictures/1/draining");
    auto waiting = std::async(std::launch::async, [address] { return Http(address); });
    ASSERT_TRUE(WaitForMetric(serve, "plakaru_serve_pages_busy", 1));
    const pid_t pid = serve.pid();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // New connections are refused from a moment after the signal on.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    HttpResult late = Http(serve.Address("/healthz"));
    while (late.status == 200 && std::chrono::steady_clock::now() < deadline)
        late = Http(serve.Address("/healthz"));
    EXPECT_NE(late.status, 200);
    const HttpResult finished = waiting.get();
    EXPECT_EQ(finished.status, 200);
    EXPECT_EQ(finished.body,
              SitePicture(Origin(site), demosite::Templates()[0], {QStringLiteral("draining"), {}, {}, {}}));
    EXPECT_EQ(serve.Stop(), 0);
}

}  // namespace
}  // namespace plakaru::testing
