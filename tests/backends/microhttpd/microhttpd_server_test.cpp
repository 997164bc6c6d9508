// The libmicrohttpd server with a loop of the test's own (a thread that polls the server's
// descriptor), with raw loopback sockets as clients: requests reach the core as sent, answers
// given later reach their clients, the quick answers come from the server's threads while the
// loop is busy, and the limits hold against slow and greedy clients.

#include "backends/microhttpd/microhttpd_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "backends/microhttpd/loopback_http.h"

namespace plakaru::platform::microhttpd {
namespace {

using namespace std::chrono_literals;

using loopback::Client;
using loopback::ServerLoop;

HttpAnswer Plain(int status, std::string body) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", "text/plain"}, {"X-Answer", "yes"}};
    answer.body = std::move(body);
    return answer;
}

TEST(MicrohttpdServer, ARequestReachesTheCoreAsSentAndItsAnswerGoesBack) {
    std::vector<HttpRequest> seen;
    ServerLoop loop([&seen](std::unique_ptr<HttpExchange> exchange) {
        seen.push_back(exchange->Request());
        exchange->Answer(Plain(201, "made:" + exchange->Request().body));
    });
    ASSERT_TRUE(loop.listening());
    Client client(loop.port());
    client.Send(
        "POST /pictures/1/a%2Fb/%E4%BD%A0?x=1 HTTP/1.1\r\nHost: here\r\nIf-None-Match: \"t\"\r\n"
        "Content-Length: 5\r\n\r\nhello");
    const std::string answer = client.Read("made:hello");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 201")) << answer;
    EXPECT_NE(answer.find("X-Answer: yes\r\n"), std::string::npos) << answer;
    loop.OnLoop([](MicrohttpdServer&) {});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/pictures/1/a%2Fb/%E4%BD%A0");
    EXPECT_EQ(seen[0].targetLength, std::string("/pictures/1/a%2Fb/%E4%BD%A0?x=1").size());
    ASSERT_NE(seen[0].Header("if-none-match"), nullptr);
    EXPECT_EQ(*seen[0].Header("if-none-match"), "\"t\"");
    EXPECT_EQ(seen[0].body, "hello");
    EXPECT_FALSE(seen[0].bodyTooLarge);
}

TEST(MicrohttpdServer, AnAnswerGivenLaterReachesItsClientAndHeadGetsNoBody) {
    std::vector<std::unique_ptr<HttpExchange>> held;
    ServerLoop loop([&held](std::unique_ptr<HttpExchange> exchange) { held.push_back(std::move(exchange)); });
    Client get(loop.port());
    Client head(loop.port());
    get.Send("GET /later HTTP/1.1\r\nHost: here\r\n\r\n");
    head.Send("HEAD /later HTTP/1.1\r\nHost: here\r\n\r\n");
    std::size_t count = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         count < 2 && std::chrono::steady_clock::now() < deadline;)
        loop.OnLoop([&](MicrohttpdServer&) { count = held.size(); });
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(get.Read({}, 200ms), "");  // nothing yet
    loop.OnLoop([&](MicrohttpdServer&) {
        for (auto& exchange : held) exchange->Answer(Plain(200, "the picture"));
    });
    EXPECT_NE(get.Read("the picture").find("Content-Length: 11\r\n"), std::string::npos);
    const std::string headAnswer = head.Read("\r\n\r\n");
    EXPECT_NE(headAnswer.find("Content-Length: 11\r\n"), std::string::npos) << headAnswer;
    EXPECT_EQ(head.Read({}, 200ms).find("the picture"), std::string::npos);
}

TEST(MicrohttpdServer, AnExchangeLeftUnansweredIsAnswered503) {
    ServerLoop loop([](std::unique_ptr<HttpExchange>) {});
    Client client(loop.port());
    client.Send("GET /dropped HTTP/1.1\r\nHost: here\r\n\r\n");
    EXPECT_TRUE(client.Read("}\n").starts_with("HTTP/1.1 503"));
}

TEST(MicrohttpdServer, TheLimitsHoldAgainstGreedyAndSlowClients) {
    HttpLimits limits;
    limits.headBytes = 4 * 1024;
    limits.bodyBytes = 100;
    limits.idle = 1s;
    limits.connections = 3;
    std::atomic<int> handled{0};
    std::atomic<bool> tooLarge{false};
    ServerLoop loop(
        [&](std::unique_ptr<HttpExchange> exchange) {
            ++handled;
            tooLarge = exchange->Request().bodyTooLarge && exchange->Request().body.empty();
            exchange->Answer(Plain(413, "too large"));
        },
        limits);
    {
        SCOPED_TRACE("a body past the limit is not kept");
        Client client(loop.port());
        client.Send("POST /p HTTP/1.1\r\nHost: here\r\nContent-Length: 1000\r\n\r\n" +
                    std::string(1000, 'b'));
        EXPECT_TRUE(client.Read("too large").starts_with("HTTP/1.1 413"));
        EXPECT_TRUE(tooLarge);
    }
    {
        SCOPED_TRACE("a head past the limit never reaches the core");
        const int before = handled;
        Client client(loop.port());
        client.Send("GET /p HTTP/1.1\r\nHost: here\r\nX-Big: " + std::string(8 * 1024, 'h') + "\r\n\r\n");
        const std::string answer = client.Read("\r\n\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 4")) << answer.substr(0, 40);
        EXPECT_EQ(handled, before);
    }
    {
        SCOPED_TRACE("a silent client is closed after the idle time");
        Client silent(loop.port());
        ASSERT_TRUE(silent.connected());
        EXPECT_TRUE(silent.ClosedWithin(10s));
        Client halfWay(loop.port());
        halfWay.Send("GET /p HTTP/1.1\r\nHost: h");
        EXPECT_TRUE(halfWay.ClosedWithin(10s));
    }
    {
        SCOPED_TRACE("past the connection limit a new client waits until one has gone");
        auto first = std::make_unique<Client>(loop.port());
        Client second(loop.port());
        Client third(loop.port());
        std::size_t open = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + 10s;
             open < 3 && std::chrono::steady_clock::now() < deadline;)
            loop.OnLoop([&](MicrohttpdServer& server) { open = server.OpenConnections(); });
        ASSERT_EQ(open, 3u);
        Client fourth(loop.port());
        fourth.Send("GET /p HTTP/1.1\r\nHost: here\r\n\r\n");
        EXPECT_EQ(fourth.Read({}, 300ms), "");
        first.reset();
        EXPECT_TRUE(fourth.Read("too large").starts_with("HTTP/1.1 413"));
    }
}

TEST(MicrohttpdServer, AClosingAnswerEndsItsConnectionAndAStoppedServerTakesNoOne) {
    ServerLoop loop([](std::unique_ptr<HttpExchange> exchange) {
        HttpAnswer answer = Plain(503, "draining");
        answer.close = true;
        exchange->Answer(std::move(answer));
    });
    Client client(loop.port());
    client.Send("GET /p HTTP/1.1\r\nHost: here\r\n\r\n");
    EXPECT_NE(client.Read("draining").find("Connection: close"), std::string::npos);
    EXPECT_TRUE(client.ClosedWithin(5s));
    const int port = loop.port();
    loop.OnLoop([](MicrohttpdServer& server) { server.StopListening(); });
    const Client late(port);
    EXPECT_FALSE(late.connected());
}

TEST(MicrohttpdServer, QuickAnswersComeFromTheServersThreadsWhileTheLoopIsBusy) {
    std::promise<void> busy;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::thread::id> quickThreads;
    HttpHandlers handlers;
    handlers.quick = [&](const HttpRequest& request) -> std::optional<HttpAnswer> {
        if (request.path != "/quick") return std::nullopt;
        const std::lock_guard lock(mutex);
        quickThreads.push_back(std::this_thread::get_id());
        return Plain(200, "quick:" + request.body);
    };
    handlers.handler = [&](std::unique_ptr<HttpExchange> exchange) {
        if (exchange->Request().path == "/slow") {
            busy.set_value();
            released.wait();
        }
        exchange->Answer(Plain(200, "from the loop"));
    };
    ServerLoop loop(std::move(handlers));
    std::thread::id loopThread;
    loop.OnLoop([&](MicrohttpdServer&) { loopThread = std::this_thread::get_id(); });

    Client slow(loop.port());
    slow.Send("GET /slow HTTP/1.1\r\nHost: here\r\n\r\n");
    busy.get_future().wait();
    Client other(loop.port());
    other.Send("GET /other HTTP/1.1\r\nHost: here\r\n\r\n");
    {
        SCOPED_TRACE("the loop is busy: a quick answer still comes, on the same connection again and again");
        Client quick(loop.port());
        for (const char* body : {"one", "two"}) {
            const std::optional<loopback::Response> answer =
                quick.Fetch("POST", "/quick", "Content-Length: 3\r\n\r\n" + std::string(body), 10s);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->status, 200);
            EXPECT_EQ(answer->body, "quick:" + std::string(body));
            EXPECT_EQ(answer->Header("x-answer"), "yes");
        }
    }
    EXPECT_EQ(other.Read({}, 200ms), "");  // declined: it waits for the loop
    release.set_value();
    EXPECT_NE(other.Read("from the loop").find("HTTP/1.1 200"), std::string::npos);
    EXPECT_NE(slow.Read("from the loop").find("HTTP/1.1 200"), std::string::npos);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(quickThreads.size(), 2u);
    for (const std::thread::id thread : quickThreads) EXPECT_NE(thread, loopThread);
}

TEST(MicrohttpdServer, ClosingWithARequestStillWithTheLoopClosesItsConnection) {
    std::vector<std::unique_ptr<HttpExchange>> held;
    ServerLoop loop([&held](std::unique_ptr<HttpExchange> exchange) { held.push_back(std::move(exchange)); });
    Client client(loop.port());
    client.Send("GET /held HTTP/1.1\r\nHost: here\r\n\r\n");
    std::size_t count = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         count < 1 && std::chrono::steady_clock::now() < deadline;)
        loop.OnLoop([&](MicrohttpdServer&) { count = held.size(); });
    ASSERT_EQ(count, 1u);
    loop.OnLoop([](MicrohttpdServer& server) { server.Close(); });
    EXPECT_TRUE(client.ClosedWithin(5s));
    EXPECT_EQ(client.Read({}, 0ms), "");
    // The answer comes after the server: it goes nowhere.
    loop.OnLoop([&](MicrohttpdServer&) { held.front()->Answer(Plain(200, "too late")); });
}

}  // namespace
}  // namespace plakaru::platform::microhttpd
