#pragma once
// The libmicrohttpd server with a loop of the test's own (a thread that polls the server's
// descriptor and runs what the test posts to it), and raw loopback clients.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/microhttpd/microhttpd_server.h"

namespace plakaru::platform::microhttpd::loopback {

using namespace std::chrono_literals;

// What the loop also runs at least every `every` (a simulated clock's timers, say).
struct Turn {
    std::function<void()> run;
    std::chrono::milliseconds every{1};
};

// The server and the thread that runs its loop; tasks posted to it run on that thread.
class ServerLoop {
public:
    explicit ServerLoop(HttpHandlers handlers, HttpLimits limits = {}, unsigned threads = 4, Turn turn = {})
        : server_(threads), turn_(std::move(turn)) {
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
        server_.Close();
        ::close(wake_);
    }
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] int port() const { return server_.Port(); }
    // Runs `task` on the loop's thread and waits for it.
    void OnLoop(std::function<void(MicrohttpdServer&)> task) {
        std::promise<void> done;
        Post([&] {
            task(server_);
            done.set_value();
        });
        done.get_future().wait();
    }
    // Runs `task` on the loop's thread later.
    void Post(std::function<void()> task) {
        {
            const std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        Wake();
    }

private:
    void Wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    void Loop() {
        while (!stop_) {
            pollfd watched[2] = {{server_.Descriptor(), POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(watched, 2, turn_.run ? static_cast<int>(turn_.every.count()) : -1);
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
            if ((watched[0].revents & POLLIN) != 0) server_.Run();
            std::vector<std::function<void()>> tasks;
            {
                const std::lock_guard lock(mutex_);
                tasks.swap(tasks_);
            }
            for (const auto& task : tasks) task();
            if (turn_.run) turn_.run();
        }
    }

    MicrohttpdServer server_;
    Turn turn_;
    bool listening_ = false;
    int wake_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::thread thread_;
};

struct Response {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    [[nodiscard]] std::string Header(const std::string& lowerCaseName) const {
        const auto found = headers.find(lowerCaseName);
        return found != headers.end() ? found->second : std::string();
    }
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
            if (!ReadMore(deadline)) break;
        }
        return received_;
    }
    // True once the server has closed the connection (within the limit).
    bool ClosedWithin(std::chrono::milliseconds limit) {
        Read({}, limit);
        return closed_;
    }
    // Sends a request on this (kept-alive) connection and reads its whole answer; none when it
    // does not come within the limit.
    std::optional<Response> Fetch(const std::string& method, const std::string& path,
                                  const std::string& extraHeaders = {},
                                  std::chrono::milliseconds limit = 60s) {
        Send(method + " " + path + " HTTP/1.1\r\nHost: here\r\n" + extraHeaders + "\r\n");
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::size_t headEnd = std::string::npos;
        while ((headEnd = received_.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore(deadline)) return std::nullopt;
        Response response;
        response.status = std::atoi(received_.substr(received_.find(' ') + 1, 3).c_str());
        std::size_t line = received_.find("\r\n") + 2;
        while (line < headEnd) {
            const std::size_t end = received_.find("\r\n", line);
            const std::size_t colon = received_.find(':', line);
            std::string name = received_.substr(line, colon - line);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::size_t value = colon + 1;
            while (value < end && received_[value] == ' ') ++value;
            response.headers[name] = received_.substr(value, end - value);
            line = end + 2;
        }
        const auto length = response.headers.find("content-length");
        const std::size_t bodyBytes =
            method == "HEAD" || length == response.headers.end() ? 0 : std::stoul(length->second);
        while (received_.size() < headEnd + 4 + bodyBytes)
            if (!ReadMore(deadline)) return std::nullopt;
        response.body = received_.substr(headEnd + 4, bodyBytes);
        received_.erase(0, headEnd + 4 + bodyBytes);
        return response;
    }

private:
    bool ReadMore(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[16384];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        received_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

}  // namespace plakaru::platform::microhttpd::loopback
