// The recording loopback server of tests/curl on Winsock, so the Windows client's tests run
// against the same server in the same process. Winsock handles are kept in the header's int
// fields: their values fit in 32 bits.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "curl/loopback_server.h"

namespace plakaru::testing {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

SOCKET AsSocket(int fd) { return static_cast<SOCKET>(fd); }
int FromSocket(SOCKET socket) { return static_cast<int>(socket); }

// Winsock is started once for the whole test program and never stopped before it ends.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
}

SOCKET BindLoopback(int port) {
    StartWinsock();
    const SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    return fd;
}

int PortOf(SOCKET fd) {
    sockaddr_in address{};
    int length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A connected pair of loopback sockets, standing in for the POSIX server's stop pipe.
void SocketPair(int ends[2]) {
    const SOCKET listener = BindLoopback(0);
    listen(listener, 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(PortOf(listener)));
    const SOCKET writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("connect failed");
    const SOCKET reader = accept(listener, nullptr, nullptr);
    closesocket(listener);
    ends[0] = FromSocket(reader);
    ends[1] = FromSocket(writer);
}

std::size_t ContentLength(std::string_view head) {
    constexpr std::string_view kName = "\r\ncontent-length:";
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        if (head.size() - at >= kName.size() && _strnicmp(head.data() + at, kName.data(), kName.size()) == 0) {
            return std::strtoul(std::string(head.substr(at + kName.size())).c_str(), nullptr, 10);
        }
    }
    return 0;
}

// False when the client went away.
bool WriteAll(SOCKET fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        const int written = send(fd, bytes.data(), piece, 0);
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// True once the stop socket is readable within `interval`: the server is stopping.
bool StopsWithin(SOCKET stop, std::chrono::milliseconds interval) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(stop, &readable);
    timeval wait{};
    wait.tv_sec = static_cast<long>(interval.count() / 1000);
    wait.tv_usec = static_cast<long>(interval.count() % 1000 * 1000);
    return select(0, &readable, nullptr, nullptr, &wait) != 0;
}

}  // namespace

LoopbackServer::LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    const SOCKET listener = BindLoopback(0);
    listener_ = FromSocket(listener);
    port_ = PortOf(listener);
    if (listen(listener, 16) != 0) throw std::runtime_error("listen failed");
    SocketPair(stopPipe_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    const char stop = 's';
    send(AsSocket(stopPipe_[1]), &stop, 1, 0);
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    closesocket(AsSocket(listener_));
    closesocket(AsSocket(stopPipe_[0]));
    closesocket(AsSocket(stopPipe_[1]));
}

std::string LoopbackServer::Address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// True when the socket has data (or a connection waits); false once the server is stopping.
bool LoopbackServer::WaitReadable(int fd) const {
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(AsSocket(fd), &readable);
        FD_SET(AsSocket(stopPipe_[0]), &readable);
        if (select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR) continue;
        return FD_ISSET(AsSocket(stopPipe_[0]), &readable) == 0;
    }
}

void LoopbackServer::AcceptLoop() {
    while (WaitReadable(listener_)) {
        const SOCKET connection = accept(AsSocket(listener_), nullptr, nullptr);
        if (connection == INVALID_SOCKET) continue;
        connections_.emplace_back([this, connection] { Serve(FromSocket(connection)); });
    }
}

bool LoopbackServer::ReadRequest(int connection, std::string& request) const {
    char chunk[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted) {
        if (!WaitReadable(connection)) return false;
        const int got = recv(AsSocket(connection), chunk, sizeof chunk, 0);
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
    const SOCKET fd = AsSocket(connection);
    std::string request;
    if (ReadRequest(connection, request)) {
        int number = 0;
        {
            const std::lock_guard lock(mutex_);
            number = static_cast<int>(requests_.size());
            requests_.push_back(request);
        }
        const Reply reply = responder_(request, number);
        WriteAll(fd, reply.bytes);
        if (reply.shared) WriteAll(fd, *reply.shared);
        if (reply.more) WriteAll(fd, reply.more());
        if (!reply.repeat.empty()) {
            while (WriteAll(fd, reply.repeat) && !StopsWithin(AsSocket(stopPipe_[0]), reply.interval)) {
            }
        }
        if (reply.keepOpen) static_cast<void>(WaitReadable(stopPipe_[0]));
        if (reply.reset) {
            const linger abort = {1, 0};  // closing now sends a reset
            setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
            closesocket(fd);
            return;
        }
    }
    shutdown(fd, SD_SEND);
    closesocket(fd);
}

int RefusingPort() {
    const SOCKET fd = BindLoopback(0);
    const int port = PortOf(fd);
    closesocket(fd);  // bound but never listening, then released: connections are refused
    return port;
}

std::string HttpResponse(std::string_view status, std::string_view body, std::string_view extraHeaders) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n" + std::string(body);
}

}  // namespace plakaru::testing
