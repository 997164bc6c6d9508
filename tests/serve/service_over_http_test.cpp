// The service behind the real libmicrohttpd server on loopback, with a loop of the test's own
// that also runs the fake pages' simulated clock: held pictures are answered on the server's
// threads while the loop is busy, and many clients at once, asking for pictures already made
// and pictures still to be made, each get exactly their own bytes.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/microhttpd/loopback_http.h"
#include "service_world.h"

namespace plakaru::serve {
namespace {

using namespace std::chrono_literals;
using platform::microhttpd::loopback::Client;
using platform::microhttpd::loopback::Response;
using platform::microhttpd::loopback::ServerLoop;

const std::string kPage = "http://site.test/t/a.html";

class ServiceOverHttpTest : public ::testing::Test, protected ServiceWorld {
protected:
    ServiceOverHttpTest() : ServiceWorld(1 << 22) {
        site.catalogue = {{Text("A"), Text(kPage)}};
        site.versionRecord = "version 1.0";
        ServiceSettings settings;
        settings.renderTimeout = 10min;  // the simulated clock runs far faster than the test's
        Start(settings);
    }
    ~ServiceOverHttpTest() override { loop.reset(); }

    // The picture the site serves for this line: of a size of its own, so that no two match.
    std::string ServePicture(const std::string& line, std::size_t size) {
        std::string picture = "GIF89a " + line + " ";
        while (picture.size() < size) picture += line;
        picture.resize(size);
        ServiceWorld::ServePicture(kPage, {line, "", "", ""}, picture);
        return picture;
    }
    std::string TagOf(const std::string& line) const {
        return "\"" + service->PictureKey(Text(kPage), {1, {line, "", "", ""}}) + "\"";
    }

    // The fakes are the loop's: nothing touches them on another thread once it runs.
    void StartLoop() {
        platform::HttpHandlers handlers;
        handlers.quick = [this](const platform::HttpRequest& request) {
            return service->QuickAnswer(request);
        };
        handlers.handler = [this](std::unique_ptr<platform::HttpExchange> exchange) {
            service->Handle(std::move(exchange));
        };
        loop = std::make_unique<ServerLoop>(
            std::move(handlers), platform::HttpLimits{}, 4,
            platform::microhttpd::loopback::Turn{[this] { timers.RunFor(20ms); }});
        ASSERT_TRUE(loop->listening());
    }

    std::unique_ptr<ServerLoop> loop;
};

TEST_F(ServiceOverHttpTest, AHeldPictureIsAnsweredWhileTheLoopIsBusyAndTheRestWaitsForTheLoop) {
    const std::string picture = ServePicture("held", 30'000);
    StartLoop();
    Client client(loop->port());
    for (int i = 0; i < 2; ++i) {  // made, then read from the disk and held
        const std::optional<Response> answer = client.Fetch("GET", "/pictures/1/held");
        ASSERT_TRUE(answer.has_value());
        ASSERT_EQ(answer->status, 200);
    }
    // The loop is held up, as in a long handler or a page's script.
    std::promise<void> busy;
    std::promise<void> release;
    loop->Post([&] {
        busy.set_value();
        release.get_future().wait();
    });
    busy.get_future().wait();
    Client health(loop->port());
    health.Send("GET /healthz HTTP/1.1\r\nHost: here\r\n\r\n");
    const std::optional<Response> hit = client.Fetch("GET", "/pictures/1/held", {}, 3s);
    const std::optional<Response> notModified =
        client.Fetch("GET", "/pictures/1/held", "If-None-Match: " + TagOf("held") + "\r\n", 3s);
    const std::string waited = health.Read({}, 200ms);
    release.set_value();
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->status, 200);
    EXPECT_EQ(hit->body, picture);
    EXPECT_EQ(hit->Header("etag"), TagOf("held"));
    EXPECT_EQ(hit->Header("content-type"), "image/gif");
    ASSERT_TRUE(notModified.has_value());
    EXPECT_EQ(notModified->status, 304);
    EXPECT_EQ(waited, "") << "the health page is the loop's";
    EXPECT_NE(health.Read("ok\n").find("HTTP/1.1 200"), std::string::npos);
}

TEST_F(ServiceOverHttpTest, ManyClientsAtOnceGetExactlyTheirOwnPictures) {
    constexpr int kLines = 8;
    constexpr int kClients = 12;
    constexpr int kRounds = 4;
    std::vector<std::string> lines;
    std::vector<std::string> pictures;
    std::vector<std::string> tags;
    for (int i = 0; i < kLines; ++i) {
        lines.push_back("line" + std::to_string(i));
        pictures.push_back(ServePicture(lines.back(), 5'000 + 7'919 * static_cast<std::size_t>(i)));
        tags.push_back(TagOf(lines.back()));
    }
    StartLoop();
    {
        SCOPED_TRACE("half of them made before");
        Client client(loop->port());
        for (int i = 0; i < kLines / 2; ++i) ASSERT_TRUE(client.Fetch("GET", "/pictures/1/" + lines[i]));
    }
    std::atomic<int> exact{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            Client client(loop->port());
            for (int turn = 0; turn < kRounds * kLines; ++turn) {
                const int i = (turn * (c % 2 == 0 ? 1 : 3) + c) % kLines;  // each in an order of its own
                const bool head = turn % 5 == 4;
                const std::optional<Response> answer =
                    client.Fetch(head ? "HEAD" : "GET", "/pictures/1/" + lines[i]);
                const bool same = answer && answer->status == 200 && answer->Header("etag") == tags[i] &&
                                  answer->Header("content-length") == std::to_string(pictures[i].size()) &&
                                  (head ? answer->body.empty() : answer->body == pictures[i]);
                ++(same ? exact : wrong);
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(exact, kClients * kRounds * kLines);

    Client client(loop->port());
    const std::optional<Response> metrics = client.Fetch("GET", "/metrics");
    ASSERT_TRUE(metrics.has_value());
    const int asked = kLines / 2 + kClients * kRounds * kLines;
    const auto count = [&](const std::string& name) {
        const std::size_t at = metrics->body.find("\n" + name + " ");
        return at == std::string::npos ? -1 : std::stoi(metrics->body.substr(at + name.size() + 2));
    };
    EXPECT_EQ(count("plakaru_serve_requests_total{status=\"200\"}"), asked);
    EXPECT_EQ(count("plakaru_serve_cache_hits_total") + count("plakaru_serve_cache_misses_total"), asked);
    EXPECT_EQ(count("plakaru_serve_renders_total{outcome=\"made\"}"), kLines) << "each picture made once";
}

}  // namespace
}  // namespace plakaru::serve
