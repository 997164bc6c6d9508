// The service's rules with fake pages, downloads and files on a simulated clock, and recording
// exchanges in place of HTTP connections.

#include "serve/service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gbk_codec.h"
#include "service_world.h"

namespace plakaru::serve {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Slot = std::shared_ptr<std::optional<platform::HttpAnswer>>;

const std::string kPageA = "http://site.test/t/a.html";
const std::string kPageB = "http://site.test/t/b.html";

class RecordingExchange final : public platform::HttpExchange {
public:
    RecordingExchange(platform::HttpRequest request, Slot slot)
        : request_(std::move(request)), slot_(std::move(slot)) {}
    [[nodiscard]] const platform::HttpRequest& Request() const override { return request_; }
    void Answer(platform::HttpAnswer answer) override {
        EXPECT_FALSE(slot_->has_value()) << "answered twice: " << request_.path;
        *slot_ = std::move(answer);
    }

private:
    platform::HttpRequest request_;
    Slot slot_;
};

platform::HttpRequest RequestOf(const std::string& method, const std::string& path,
                                std::vector<std::pair<std::string, std::string>> headers = {},
                                std::string body = {}) {
    platform::HttpRequest request;
    request.method = method;
    request.path = path;
    request.targetLength = path.size();
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

std::string HeaderOf(const platform::HttpAnswer& answer, std::string_view name) {
    for (const auto& [header, value] : answer.headers)
        if (header == name) return value;
    return {};
}

class ServiceTest : public ::testing::Test, protected ServiceWorld {
protected:
    ServiceTest() : ServiceWorld(1 << 20) {
        site.catalogue = {{Text(platform::Utf8ToGbk("白卡举牌")), Text(kPageA)},
                          {Text("Board"), Text(kPageB)},
                          {Text("No page"), Text()}};
        site.versionRecord = "version 1.0";
    }

    Service& Start(const ServiceSettings& settings = {}) { return ServiceWorld::Start(settings); }

    static std::string PictureOf(const std::string& page, const std::vector<std::string>& lines) {
        std::string picture = "GIF89a picture of " + page;
        for (const std::string& line : lines) picture += " " + line;
        return picture;
    }
    // The site serves the picture a page shows for these (ASCII) lines, with `status`.
    std::string ServePicture(const std::string& page, const std::vector<std::string>& lines,
                             int status = 200) {
        ServiceWorld::ServePicture(page, lines, PictureOf(page, lines), status);
        return PictureOf(page, lines);
    }

    Slot Send(const std::string& method, const std::string& path,
              std::vector<std::pair<std::string, std::string>> headers = {}, std::string body = {}) {
        auto slot = std::make_shared<std::optional<platform::HttpAnswer>>();
        service->Handle(std::make_unique<RecordingExchange>(
            RequestOf(method, path, std::move(headers), std::move(body)), slot));
        return slot;
    }
    Slot Get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {}) {
        return Send("GET", path, std::move(headers));
    }

    static void ExpectError(const Slot& slot, int status) {
        ASSERT_TRUE(slot->has_value());
        const platform::HttpAnswer& answer = **slot;
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(HeaderOf(answer, "Cache-Control"), "no-store");
        EXPECT_EQ(HeaderOf(answer, "Content-Type"), "application/json");
        const Json body = Json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << answer.body;
        ASSERT_TRUE(body.contains("error") && body["error"].is_string()) << answer.body;
        EXPECT_FALSE(body["error"].get<std::string>().empty());
    }

    std::string Metrics() {
        const Slot slot = Get("/metrics");
        return slot->has_value() ? (*slot)->body : std::string();
    }
};

TEST_F(ServiceTest, APictureIsMadeOnceWithItsCachingHeadersAndThenServedFromTheCache) {
    ServiceSettings settings;
    settings.maxAge = 600s;
    Start(settings);
    const std::string picture = ServePicture(kPageA, {"hello", "world", "", ""});
    const Slot first = Get("/pictures/1/hello/world");
    EXPECT_FALSE(first->has_value());
    timers.RunFor(5s);
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->status, 200);
    EXPECT_EQ((*first)->body, picture);
    EXPECT_EQ(HeaderOf(**first, "Content-Type"), "image/gif");
    EXPECT_EQ(HeaderOf(**first, "Cache-Control"), "public, max-age=600");
    const std::string tag = HeaderOf(**first, "ETag");
    EXPECT_EQ(tag.size(), 66u);
    EXPECT_TRUE(tag.starts_with('"') && tag.ends_with('"'));

    // From the cache at once, also under an address that spells the same lines otherwise.
    for (const char* again :
         {"/pictures/1/hello/world", "/pictures/1/hello/world//", "/pictures/1/%68ello/world"}) {
        SCOPED_TRACE(again);
        const Slot answer = Get(again);
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ((*answer)->body, picture);
        EXPECT_EQ(HeaderOf(**answer, "ETag"), tag);
    }
    const Slot head = Send("HEAD", "/pictures/1/hello/world");
    ASSERT_TRUE(head->has_value());
    EXPECT_EQ((*head)->status, 200);
    EXPECT_EQ(browsers.clicked.size(), 1u);
    const std::string metrics = Metrics();
    EXPECT_NE(metrics.find("plakaru_serve_cache_hits_total 4\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("plakaru_serve_renders_total{outcome=\"made\"} 1\n"), std::string::npos);
    EXPECT_NE(metrics.find("plakaru_serve_requests_total{status=\"200\"} 5\n"), std::string::npos);
}

TEST_F(ServiceTest, IdenticalRequestsWhileThePictureIsMadeShareOneRender) {
    Start();
    const std::string picture = ServePicture(kPageB, {"same", "", "", ""});
    const Slot gets[] = {Get("/pictures/2/same"), Get("/pictures/2/same"), Send("HEAD", "/pictures/2/same")};
    const Slot posted = Send("POST", "/pictures", {}, R"({"template": 2, "lines": ["same"]})");
    const Slot other = Get("/pictures/1/other");
    ServePicture(kPageA, {"other", "", "", ""});
    EXPECT_NE(Metrics().find("plakaru_serve_pages_busy 2\n"), std::string::npos);
    timers.RunFor(5s);
    for (const Slot& get : gets) {
        ASSERT_TRUE(get->has_value());
        EXPECT_EQ((*get)->status, 200);
        EXPECT_EQ((*get)->body, picture);
    }
    ASSERT_TRUE(posted->has_value());
    EXPECT_EQ((*posted)->status, 201);
    EXPECT_EQ(HeaderOf(**posted, "Location"), "/pictures/2/same");
    EXPECT_EQ(HeaderOf(**posted, "ETag"), HeaderOf(**gets[0], "ETag"));
    ASSERT_TRUE(other->has_value());
    EXPECT_EQ((*other)->status, 200);
    EXPECT_EQ(browsers.clicked.size(), 2u);
    EXPECT_NE(Metrics().find("plakaru_serve_coalesced_requests_total 3\n"), std::string::npos);
}

TEST_F(ServiceTest, AMatchingEntityTagIsAnswered304WithoutARender) {
    Start();
    ServePicture(kPageA, {"tag", "", "", ""});
    const Slot first = Get("/pictures/1/tag");
    timers.RunFor(5s);
    ASSERT_TRUE(first->has_value());
    const std::string tag = HeaderOf(**first, "ETag");
    // Another copy of the service, with a cache of its own, knows the tag without the picture.
    fakes::FakeFiles otherFiles;
    PictureCache otherCache(otherFiles, digest, {"/other"}, 1 << 20);
    otherCache.Open();
    service = std::make_unique<Service>(ServiceParts{browsers, timers, web, digest, clock, otherCache},
                                        ServiceSettings{});
    service->SetSite(site);
    for (const std::string& header : {tag, "W/" + tag, "\"other\", " + tag, std::string("*")}) {
        SCOPED_TRACE(header);
        const Slot answer = Get("/pictures/1/tag", {{"if-none-match", header}});
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ((*answer)->status, 304);
        EXPECT_EQ(HeaderOf(**answer, "ETag"), tag);
        EXPECT_TRUE((*answer)->body.empty());
    }
    EXPECT_EQ(browsers.clicked.size(), 1u);
    const Slot stale = Get("/pictures/1/tag", {{"if-none-match", "\"other\""}});
    timers.RunFor(5s);
    ASSERT_TRUE(stale->has_value());
    EXPECT_EQ((*stale)->status, 200);
    EXPECT_EQ(browsers.clicked.size(), 2u);
}

TEST_F(ServiceTest, TheKeyNamesTheTemplateAddressTheLinesAndTheVersionRecord) {
    Start();
    const PictureRequest request{1, {"a", "b", "", ""}};
    const std::string key = service->PictureKey(Text(kPageA), request);
    EXPECT_TRUE(IsCacheKey(key));
    EXPECT_NE(service->PictureKey(Text(kPageB), request), key);
    EXPECT_NE(service->PictureKey(Text(kPageA), {1, {"ab", "", "", ""}}), key);
    EXPECT_NE(service->PictureKey(Text(kPageA), {1, {"a", "", "b", ""}}), key);
    EXPECT_EQ(service->PictureKey(Text(kPageA), {2, {"a", "b", "", ""}}),
              key);  // the address counts, not the row
    site.versionRecord = "version 1.0, another notice";
    service->SetSite(site);
    EXPECT_NE(service->PictureKey(Text(kPageA), request), key);
}

TEST_F(ServiceTest, PastThePagesAndTheQueueANewPictureIs503WithRetryAfter) {
    ServiceSettings settings;
    settings.pages = 1;
    settings.queue = 1;
    Start(settings);
    ServePicture(kPageA, {"one", "", "", ""});
    ServePicture(kPageA, {"two", "", "", ""});
    const Slot one = Get("/pictures/1/one");
    const Slot two = Get("/pictures/1/two");
    const Slot three = Get("/pictures/1/three");
    const Slot joined = Get("/pictures/1/one");  // shares a render: never refused
    ExpectError(three, 503);
    EXPECT_FALSE(HeaderOf(**three, "Retry-After").empty());
    EXPECT_NE(Metrics().find("plakaru_serve_queue_depth 1\n"), std::string::npos);
    timers.RunFor(10s);
    for (const Slot& made : {one, two, joined}) {
        ASSERT_TRUE(made->has_value());
        EXPECT_EQ((*made)->status, 200);
    }
    EXPECT_EQ(browsers.clicked.size(), 2u);
}

TEST_F(ServiceTest, AFailedRenderIs502AndASlowOne504AndNeitherIsKept) {
    ServiceSettings settings;
    settings.renderTimeout = 1s;
    Start(settings);
    ServePicture(kPageA, {"gone", "", "", ""}, 404);
    const Slot failed = Get("/pictures/1/gone");
    timers.RunFor(900ms);
    ExpectError(failed, 502);
    browsers.BehaviourOf(kPageB).showsPreview = false;
    const Slot slow = Get("/pictures/2/slow");
    timers.RunFor(999ms);
    EXPECT_FALSE(slow->has_value());
    timers.RunFor(1ms);
    ExpectError(slow, 504);
    timers.RunFor(5s);
    EXPECT_EQ(cache.Entries(), 0u);
    // Tried again, each is made anew.
    const Slot again = Get("/pictures/1/gone");
    timers.RunFor(900ms);
    ExpectError(again, 502);
    EXPECT_EQ(browsers.clicked.size(), 3u);
    EXPECT_NE(Metrics().find("plakaru_serve_renders_total{outcome=\"failed\"} 3\n"), std::string::npos);
}

TEST_F(ServiceTest, EveryBadRequestIsRefusedWithItsStatusAndNothingIsMade) {
    Start();
    struct Row {
        std::string method;
        std::string path;
        std::string body;
        int status;
    };
    const Row rows[] = {
        {"GET", "/nothing", "", 404},
        {"GET", "/pictures/9/a", "", 404},
        {"GET", "/pictures/3/a", "", 404},  // a catalogue row without a page
        {"GET", "/pictures", "", 404},
        {"GET", "/pictures/1/%FF", "", 400},
        {"GET", "/pictures/1/a/b/c/d/e", "", 400},
        {"GET", "/pictures/1/" + std::string(65, 'x'), "", 422},
        {"GET", "/pictures/1/" + std::string(kMaxTargetBytes, 'x'), "", 414},
        {"DELETE", "/pictures/1/a", "", 405},
        {"PUT", "/healthz", "", 405},
        {"POST", "/pictures", "not json", 400},
        {"POST", "/pictures", "[1, 2]", 400},
        {"POST", "/pictures", R"({"lines": ["a"]})", 400},
        {"POST", "/pictures", R"({"template": "1"})", 400},
        {"POST", "/pictures", R"({"template": 1, "lines": "a"})", 400},
        {"POST", "/pictures", R"({"template": 1, "lines": ["a", 2]})", 400},
        {"POST", "/pictures", R"({"template": 1, "lines": ["a", "b", "c", "d", "e"]})", 400},
        {"POST", "/pictures", R"({"template": 1, "lines": ["a\u0000b"]})", 400},
        {"POST", "/pictures", R"({"template": 1, "lines": [")" + std::string(65, 'y') + "\"]}", 422},
        {"POST", "/pictures", R"({"template": 9, "lines": []})", 404},
        {"POST", "/pictures", R"({"template": -1})", 404},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method + " " + row.path.substr(0, 40) + " " + row.body.substr(0, 40));
        const Slot answer = Send(row.method, row.path, {}, row.body);
        ExpectError(answer, row.status);
        if (row.status == 405) {
            EXPECT_FALSE(HeaderOf(**answer, "Allow").empty());
        }
    }
    platform::HttpRequest large;
    large.method = "POST";
    large.path = "/pictures";
    large.bodyTooLarge = true;
    auto slot = std::make_shared<std::optional<platform::HttpAnswer>>();
    service->Handle(std::make_unique<RecordingExchange>(large, slot));
    ExpectError(slot, 413);
    timers.RunFor(5s);
    EXPECT_EQ(browsers.made, 0);
}

TEST_F(ServiceTest, HealthAndPicturesFollowWhatIsKnownOfTheSite) {
    site = SiteState{};
    Start();
    ExpectError(Get("/healthz"), 503);
    ExpectError(Get("/pictures/1"), 502);
    ExpectError(Get("/templates"), 502);
    // Expired at the first read: the catalogue is never read, and pictures say why.
    site.expired = true;
    site.problem = "this version has expired";
    service->SetSite(site);
    ExpectError(Get("/pictures/1"), 503);
    site = SiteState{};

    // Read once, then unreadable: the catalogue read before still serves.
    site.catalogue = {{Text("A"), Text(kPageA)}};
    site.versionRecord = "version 1.0";
    service->SetSite(site);
    const Slot healthy = Get("/healthz");
    ASSERT_TRUE(healthy->has_value());
    EXPECT_EQ((*healthy)->status, 200);
    EXPECT_EQ((*healthy)->body, "ok\n");
    site.problem = "cannot read the version record at http://site.test/v.html";
    service->SetSite(site);
    const Slot unhealthy = Get("/healthz");
    ExpectError(unhealthy, 503);
    EXPECT_NE((*unhealthy)->body.find(site.problem), std::string::npos);
    ServePicture(kPageA, {"still", "", "", ""});
    const Slot still = Get("/pictures/1/still");
    timers.RunFor(5s);
    ASSERT_TRUE(still->has_value());
    EXPECT_EQ((*still)->status, 200);

    site.expired = true;
    site.problem = "this version has expired";
    service->SetSite(site);
    ExpectError(Get("/healthz"), 503);
    const Slot expired = Get("/pictures/1/still");
    ExpectError(expired, 503);
    EXPECT_NE((*expired)->body.find("expired"), std::string::npos);
}

TEST_F(ServiceTest, TheTemplatesAreTheRowsWithAPageInUtf8) {
    Start();
    const Slot answer = Get("/templates");
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->status, 200);
    const Json list = Json::parse((*answer)->body);
    const Json expected = Json::parse(R"([{"id": 1, "title": "白卡举牌", "picture": "/pictures/1"},
                                          {"id": 2, "title": "Board", "picture": "/pictures/2"}])");
    EXPECT_EQ(list, expected);
}

TEST_F(ServiceTest, ADrainAnswersWhoWaitsAndRefusesWhatComesAfter) {
    Start();
    const std::string picture = ServePicture(kPageA, {"last", "", "", ""});
    const Slot waiting = Get("/pictures/1/last");
    int drained = 0;
    service->Drain([&drained] { ++drained; });
    const Slot late = Get("/healthz");
    ExpectError(late, 503);
    EXPECT_TRUE((*late)->close);
    EXPECT_EQ(drained, 0);
    timers.RunFor(5s);
    ASSERT_TRUE(waiting->has_value());
    EXPECT_EQ((*waiting)->body, picture);
    EXPECT_TRUE((*waiting)->close);
    EXPECT_EQ(drained, 1);
}

TEST_F(ServiceTest, AbandoningAnswersEveryoneStillWaiting) {
    Start();
    ServePicture(kPageA, {"never", "", "", ""});
    const Slot waiting = Get("/pictures/1/never");
    service->Abandon();
    ExpectError(waiting, 503);
    timers.RunFor(5s);
    EXPECT_EQ(cache.Entries(), 0u);
}

void ExpectSameAnswer(const platform::HttpAnswer& quick, const platform::HttpAnswer& loop) {
    EXPECT_EQ(quick.status, loop.status);
    EXPECT_EQ(quick.headers, loop.headers);
    EXPECT_EQ(quick.body, loop.body);
    EXPECT_EQ(quick.close, loop.close);
}

TEST_F(ServiceTest, QuickAnswersAreTheLoopsOwnForHeldPicturesAndTagsAndNoneForTheRest) {
    Start();
    const std::string picture = ServePicture(kPageA, {"held", "", "", ""});
    const Slot made = Get("/pictures/1/held");
    timers.RunFor(5s);
    ASSERT_TRUE(made->has_value());
    const std::string tag = HeaderOf(**made, "ETag");
    const auto quick = [this](const std::string& method, const std::string& path,
                              std::vector<std::pair<std::string, std::string>> headers = {},
                              std::string body = {}) {
        return service->QuickAnswer(RequestOf(method, path, std::move(headers), std::move(body)));
    };
    EXPECT_FALSE(quick("GET", "/pictures/1/held")) << "on disk only: the loop reads it";
    ASSERT_TRUE(Get("/pictures/1/held")->has_value());  // read, and now held

    struct Row {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    const Row answered[] = {
        {"GET", "/pictures/1/held", {}, ""},
        {"GET", "/pictures/1/%68eld//", {}, ""},
        {"HEAD", "/pictures/1/held", {}, ""},
        {"POST", "/pictures", {}, R"({"template": 1, "lines": ["held"]})"},
        {"GET", "/pictures/1/held", {{"if-none-match", tag}}, ""},
        {"GET", "/pictures/1/not-made", {{"if-none-match", "W/\"x\", *"}}, ""},
    };
    for (const Row& row : answered) {
        SCOPED_TRACE(row.method + " " + row.path);
        const std::optional<platform::HttpAnswer> fast = quick(row.method, row.path, row.headers, row.body);
        ASSERT_TRUE(fast.has_value());
        const Slot slow = Send(row.method, row.path, row.headers, row.body);
        ASSERT_TRUE(slow->has_value());
        ExpectSameAnswer(*fast, **slow);
    }
    const Row declined[] = {
        {"GET", "/pictures/1/not-made", {}, ""},
        {"GET", "/pictures/1/held", {{"if-none-match", "\"other\""}}, ""},  // not modified: no; held: yes
        {"GET", "/pictures/9/held", {}, ""},
        {"GET", "/pictures/1/%FF", {}, ""},
        {"DELETE", "/pictures/1/held", {}, ""},
        {"POST", "/pictures", {}, "not json"},
        {"GET", "/healthz", {}, ""},
        {"GET", "/metrics", {}, ""},
        {"GET", "/templates", {}, ""},
        {"GET", "/nothing", {}, ""},
    };
    for (const Row& row : declined) {
        SCOPED_TRACE(row.method + " " + row.path);
        const std::optional<platform::HttpAnswer> fast = quick(row.method, row.path, row.headers, row.body);
        if (row.headers.empty()) {
            EXPECT_FALSE(fast.has_value());
        } else {
            ASSERT_TRUE(fast.has_value());  // a stale tag on a held picture: the picture
            EXPECT_EQ(fast->body, picture);
        }
    }
    const std::string metrics = Metrics();
    // Held GET, GET, HEAD, POST and the stale tag from both paths, the first read from disk.
    EXPECT_NE(metrics.find("plakaru_serve_cache_hits_total 10\n"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("plakaru_serve_requests_total{status=\"304\"} 4\n"), std::string::npos) << metrics;

    site.versionRecord = "version 1.0, a new notice";  // every picture has a new tag
    service->SetSite(site);
    EXPECT_FALSE(quick("GET", "/pictures/1/held"));
    EXPECT_FALSE(quick("GET", "/pictures/1/held", {{"if-none-match", tag}}));
    service->Drain([] {});
    EXPECT_FALSE(quick("GET", "/pictures/1/not-made", {{"if-none-match", "*"}}))
        << "draining: the loop refuses";
}

TEST_F(ServiceTest, HeldPicturesAreAnsweredOnManyThreadsWhileTheLoopWaitsForARender) {
    Start();
    const std::string held = ServePicture(kPageA, {"held", "", "", ""});
    const Slot made = Get("/pictures/1/held");
    timers.RunFor(5s);
    ASSERT_TRUE(made->has_value());
    ASSERT_TRUE(Get("/pictures/1/held")->has_value());  // read from disk, held
    const std::string pending = ServePicture(kPageB, {"pending", "", "", ""});
    const Slot waiting = Get("/pictures/2/pending");  // its render has begun, and waits

    const platform::HttpRequest request = RequestOf("GET", "/pictures/1/held");
    std::atomic<int> exact{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const std::optional<platform::HttpAnswer> answer = service->QuickAnswer(request);
                if (answer && answer->status == 200 && answer->body == held) ++exact;
            }
        });
    }
    // Meanwhile the loop reads the site anew, as its watch does.
    for (int i = 0; i < 50; ++i) service->SetSite(site);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(exact, 8 * 200);
    EXPECT_FALSE(waiting->has_value());
    timers.RunFor(5s);
    ASSERT_TRUE(waiting->has_value());
    EXPECT_EQ((**waiting).body, pending);
    EXPECT_NE(Metrics().find("plakaru_serve_requests_total{status=\"200\"} 1603\n"), std::string::npos);
}

}  // namespace
}  // namespace plakaru::serve
