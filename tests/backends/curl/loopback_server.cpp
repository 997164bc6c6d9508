#include "loopback_server.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "loopback_socket.h"

namespace plakaru::testing {
namespace {

using loopback::AsSocket;
using loopback::FromSocket;
using loopback::Socket;

constexpr std::string_view kHeadEnd = "\r\n\r\n";

Socket BindLoopback(int port) {
    const Socket fd = loopback::OpenStream();
    if (fd == loopback::kNoSocket) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        loopback::CloseSocket(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    return fd;
}

int PortOf(Socket fd) {
    sockaddr_in address{};
    loopback::AddressLength length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// The stop channel's read end (0) and write end (1): a pipe, or on Winsock, which waits on
// sockets only, a connected pair of loopback sockets.
void OpenStopChannel(int ends[2]) {
#ifdef _WIN32
    const Socket listener = BindLoopback(0);
    listen(listener, 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(PortOf(listener)));
    const Socket writer = loopback::OpenStream();
    if (connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("connect failed");
    const Socket reader = loopback::AcceptConnection(listener);
    loopback::CloseSocket(listener);
    ends[0] = FromSocket(reader);
    ends[1] = FromSocket(writer);
#else
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("listen failed");
#endif
}

std::size_t ContentLength(std::string_view head) {
    constexpr std::string_view kName = "\r\ncontent-length:";
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        if (head.size() - at >= kName.size() &&
            loopback::SameIgnoringCase(head.data() + at, kName.data(), kName.size())) {
            return std::strtoul(std::string(head.substr(at + kName.size())).c_str(), nullptr, 10);
        }
    }
    return 0;
}

// False when the client went away.
bool WriteAll(Socket fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = loopback::SendSome(fd, bytes.data(), bytes.size());
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

LoopbackServer::LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    const Socket listener = BindLoopback(0);
    listener_ = FromSocket(listener);
    port_ = PortOf(listener);
    if (listen(listener, 16) != 0) throw std::runtime_error("listen failed");
    OpenStopChannel(stopPipe_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    loopback::SignalStop(AsSocket(stopPipe_[1]));
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    loopback::CloseSocket(AsSocket(listener_));
    loopback::CloseSocket(AsSocket(stopPipe_[0]));
    loopback::CloseSocket(AsSocket(stopPipe_[1]));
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
    return !loopback::WaitForStop(AsSocket(fd), AsSocket(stopPipe_[0]));
}

void LoopbackServer::AcceptLoop() {
    while (WaitReadable(listener_)) {
        const Socket connection = loopback::AcceptConnection(AsSocket(listener_));
        if (connection == loopback::kNoSocket) continue;
        ++accepted_;
        connections_.emplace_back([this, connection] { Serve(FromSocket(connection)); });
    }
}

// Writes the repeated bytes until the client goes away or the server stops. Between two writes
// the connection is watched: a client that closes its end (or sends more) ends the reply at once.
void LoopbackServer::RepeatUntilGone(int connection, const Reply& reply) {
    const Socket fd = AsSocket(connection);
    while (WriteAll(fd, reply.repeat)) {
        switch (loopback::WaitForStopOrReadable(fd, AsSocket(stopPipe_[0]), reply.interval)) {
            case loopback::Waited::Stop:
                return;
            case loopback::Waited::Timeout:
                continue;
            case loopback::Waited::Readable: {
                char byte = 0;
                if (loopback::ReceiveSome(fd, &byte, 1) <= 0) ++closedByClient_;
                return;
            }
        }
    }
    ++closedByClient_;
}

bool LoopbackServer::ReadRequest(int connection, std::string& request) const {
    char chunk[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted) {
        if (!WaitReadable(connection)) return false;
        const auto got = loopback::ReceiveSome(AsSocket(connection), chunk, sizeof chunk);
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
    const Socket fd = AsSocket(connection);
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
        if (!reply.repeat.empty()) RepeatUntilGone(fd, reply);
        if (reply.keepOpen) static_cast<void>(WaitReadable(stopPipe_[0]));
        if (reply.reset) {
            loopback::ResetOnClose(fd);
            loopback::CloseSocket(fd);
            return;
        }
    }
    loopback::ShutdownSending(fd);
    loopback::CloseSocket(fd);
}

int RefusingPort() {
    const Socket fd = BindLoopback(0);
    const int port = PortOf(fd);
    loopback::CloseSocket(fd);  // bound but never listening, then released: connections are refused
    return port;
}

std::string HttpResponse(std::string_view status, std::string_view body, std::string_view extraHeaders) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n" + std::string(body);
}

}  // namespace plakaru::testing
