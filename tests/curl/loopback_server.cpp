#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace plakaru::testing {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

int BindLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::size_t ContentLength(std::string_view head) {
    constexpr std::string_view kName = "\r\ncontent-length:";
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        if (head.size() - at >= kName.size() &&
            strncasecmp(head.data() + at, kName.data(), kName.size()) == 0) {
            return std::strtoul(std::string(head.substr(at + kName.size())).c_str(), nullptr, 10);
        }
    }
    return 0;
}

// False when the client went away.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

LoopbackServer::LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = BindLoopback(0);
    port_ = PortOf(listener_);
    if (listen(listener_, 16) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("listen failed");
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    const char stop = 's';
    static_cast<void>(write(stopPipe_[1], &stop, 1));
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::string LoopbackServer::Address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// True when the fd has data; false once the server is stopping.
bool LoopbackServer::WaitReadable(int fd) const {
    pollfd watched[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    while (poll(watched, 2, -1) < 0) {
    }
    return (watched[1].revents & POLLIN) == 0;
}

void LoopbackServer::AcceptLoop() {
    while (WaitReadable(listener_)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        connections_.emplace_back([this, connection] { Serve(connection); });
    }
}

bool LoopbackServer::ReadRequest(int connection, std::string& request) const {
    char chunk[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted) {
        if (!WaitReadable(connection)) return false;
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        request.append(chunk, static_cast<std::size_t>(got));
        const std::size_t headEnd = request.find(kHeadEnd);
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            wanted =
                headEnd + kHeadEnd.size() + ContentLength(std::string_view(request).substr(0, headEnd + 2));
        }
    }
    return true;
}

void LoopbackServer::Serve(int connection) {
    std::string request;
    if (ReadRequest(connection, request)) {
        int number = 0;
        {
            const std::lock_guard lock(mutex_);
            number = static_cast<int>(requests_.size());
            requests_.push_back(request);
        }
        const Reply reply = responder_(request, number);
        WriteAll(connection, reply.bytes);
        if (reply.shared) WriteAll(connection, *reply.shared);
        if (reply.more) WriteAll(connection, reply.more());
        if (!reply.repeat.empty()) {
            pollfd stop = {stopPipe_[0], POLLIN, 0};
            while (WriteAll(connection, reply.repeat) &&
                   poll(&stop, 1, static_cast<int>(reply.interval.count())) == 0) {
            }
        }
        if (reply.keepOpen) static_cast<void>(WaitReadable(stopPipe_[0]));
        if (reply.reset) {
            const linger abort = {1, 0};  // closing now sends a reset
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            close(connection);
            return;
        }
    }
    shutdown(connection, SHUT_WR);
    close(connection);
}

int RefusingPort() {
    const int fd = BindLoopback(0);
    const int port = PortOf(fd);
    close(fd);  // bound but never listening, then released: connections are refused
    return port;
}

std::string HttpResponse(std::string_view status, std::string_view body, std::string_view extraHeaders) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n" + std::string(body);
}

}  // namespace plakaru::testing
