// The libmicrohttpd server with a loop of the test's own (a thread that polls the server's
// descriptor), with raw loopback sockets as clients: requests reach the core as sent, answers
// given later reach their clients, the quick answers come from the server's threads while the
// loop is busy, and the limits hold against slow and greedy clients.

#include "backends/microhttpd/microhttpd_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plakaru::platform::microhttpd {
namespace {

using namespace std::chrono_literals;

// The server and the thread that runs it; tasks posted to it run on that thread.
class ServerLoop {
public:
    explicit ServerLoop(HttpHandlers handlers, HttpLimits limits = {}, unsigned threads = 4)
        : server_(threads) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::string problem;
        listening_ = server_.Listen({"127.0.0.1", 0}, limits, std::move(handlers), problem);
        thread_ = std::thread([this] { Loop(); });
    }
    explicit ServerLoop(std::function<void(std::unique_ptr<HttpExchange>)> handler, HttpLimits limits = {})
        : ServerLoop(HttpHandlers{nullptr, std::move(handler)}, limits) {}
    ~ServerLoop() {
        stop_ = true;
        Wake();
        thread_.join();
        ::close(wake_);
    }
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] int port() const { return server_.Port(); }
    // Runs `task` on the server's thread and waits for it.
    void OnLoop(std::function<void(MicrohttpdServer&)> task) {
        std::promise<void> done;
        {
            const std::lock_guard lock(mutex_);
            tasks_.push_back([&] {
                task(server_);
                done.set_value();
            });
        }
        Wake();
        done.get_future().wait();
    }

private:
    void Wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    void Loop() {
        while (!stop_) {
            pollfd watched[2] = {{server_.Descriptor(), POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(watched, 2, -1);
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
            if ((watched[0].revents & POLLIN) != 0) server_.Run();
            std::vector<std::function<void()>> tasks;
            {
                const std::lock_guard lock(mutex_);
                tasks.swap(tasks_);
            }
            for (const auto& task : tasks) task();
        }
    }

    MicrohttpdServer server_;
    bool listening_ = false;
    int wake_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::thread thread_;
};

// A raw client connection on loopback.
class Client {
public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] bool connected() const { return connected_; }
    void Send(const std::string& bytes) const {
        [[maybe_unused]] const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Reads until `until` appears, the server closes, or the limit passes.
    std::string Read(const std::string& until = {}, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (until.empty() || received_.find(until) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd watched{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                closed_ = true;
                break;
            }
            received_.append(buffer, static_cast<std::size_t>(got));
        }
        return received_;
    }
    // True once the server has closed the connection (within the limit).
    bool ClosedWithin(std::chrono::milliseconds limit) {
        Read({}, limit);
        return closed_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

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

}  // namespace
}  // namespace plakaru::platform::microhttpd
