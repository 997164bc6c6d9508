#pragma once
// The few socket calls in which POSIX and Winsock differ, for the loopback server. The server
// keeps its sockets in int fields: Winsock handle values fit in 32 bits.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <stdexcept>

namespace plakaru::testing::loopback {

#ifdef _WIN32

using Socket = SOCKET;
using AddressLength = int;
inline constexpr Socket kNoSocket = INVALID_SOCKET;

inline Socket AsSocket(int fd) { return static_cast<Socket>(fd); }
inline int FromSocket(Socket socket) { return static_cast<int>(socket); }

// Winsock is started once for the whole test program and never stopped before it ends.
inline Socket OpenStream() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
    return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

inline void CloseSocket(Socket socket) { closesocket(socket); }
inline void ShutdownSending(Socket socket) { shutdown(socket, SD_SEND); }
inline Socket AcceptConnection(Socket listener) { return accept(listener, nullptr, nullptr); }
inline bool SameIgnoringCase(const char* a, const char* b, std::size_t count) {
    return _strnicmp(a, b, count) == 0;
}

// At most 1 MiB at a time: send takes an int length.
inline int SendSome(Socket socket, const char* bytes, std::size_t count) {
    return send(socket, bytes, static_cast<int>(std::min<std::size_t>(count, 1 << 20)), 0);
}
inline int ReceiveSome(Socket socket, char* bytes, std::size_t count) {
    return recv(socket, bytes, static_cast<int>(count), 0);
}

// Closing afterwards sends a reset instead of an orderly close.
inline void ResetOnClose(Socket socket) {
    const linger abort = {1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

// The stop signal is one byte on a connected socket pair (Winsock waits on sockets only).
inline void SignalStop(Socket writeEnd) {
    const char stop = 's';
    send(writeEnd, &stop, 1, 0);
}

// Waits for `socket` or `stop` to become readable; true when `stop` is.
inline bool WaitForStop(Socket socket, Socket stop) {
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        FD_SET(stop, &readable);
        if (select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR) continue;
        return FD_ISSET(stop, &readable) != 0;
    }
}

enum class Waited { Stop, Readable, Timeout };

// Waits up to `interval` for `stop` or `socket` to become readable.
inline Waited WaitForStopOrReadable(Socket socket, Socket stop, std::chrono::milliseconds interval) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    FD_SET(stop, &readable);
    timeval wait{};
    wait.tv_sec = static_cast<long>(interval.count() / 1000);
    wait.tv_usec = static_cast<long>(interval.count() % 1000 * 1000);
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return Waited::Timeout;
    if (FD_ISSET(stop, &readable) != 0) return Waited::Stop;
    return Waited::Readable;
}

// True unless `interval` passes with `stop` silent.
inline bool StopsWithin(Socket stop, std::chrono::milliseconds interval) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(stop, &readable);
    timeval wait{};
    wait.tv_sec = static_cast<long>(interval.count() / 1000);
    wait.tv_usec = static_cast<long>(interval.count() % 1000 * 1000);
    return select(0, &readable, nullptr, nullptr, &wait) != 0;
}

#else

using Socket = int;
using AddressLength = socklen_t;
inline constexpr Socket kNoSocket = -1;

inline Socket AsSocket(int fd) { return fd; }
inline int FromSocket(Socket socket) { return socket; }

inline Socket OpenStream() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    return fd;
}

inline void CloseSocket(Socket socket) { close(socket); }
inline void ShutdownSending(Socket socket) { shutdown(socket, SHUT_WR); }
inline Socket AcceptConnection(Socket listener) { return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
inline bool SameIgnoringCase(const char* a, const char* b, std::size_t count) {
    return strncasecmp(a, b, count) == 0;
}

// MSG_NOSIGNAL: a client that went away gives an error, not SIGPIPE.
inline ssize_t SendSome(Socket socket, const char* bytes, std::size_t count) {
    return send(socket, bytes, count, MSG_NOSIGNAL);
}
inline ssize_t ReceiveSome(Socket socket, char* bytes, std::size_t count) { return recv(socket, bytes, count, 0); }

// Closing afterwards sends a reset instead of an orderly close.
inline void ResetOnClose(Socket socket) {
    const linger abort = {1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// The stop signal is one byte on a pipe.
inline void SignalStop(Socket writeEnd) {
    const char stop = 's';
    static_cast<void>(write(writeEnd, &stop, 1));
}

// Waits for `socket` or `stop` to become readable; true when `stop` is.
inline bool WaitForStop(Socket socket, Socket stop) {
    pollfd watched[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
    while (poll(watched, 2, -1) < 0) {
    }
    return (watched[1].revents & POLLIN) != 0;
}

enum class Waited { Stop, Readable, Timeout };

// Waits up to `interval` for `stop` or `socket` to become readable (a closed or reset socket is).
inline Waited WaitForStopOrReadable(Socket socket, Socket stop, std::chrono::milliseconds interval) {
    pollfd watched[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(watched, 2, static_cast<int>(interval.count())) <= 0) return Waited::Timeout;
    if ((watched[1].revents & POLLIN) != 0) return Waited::Stop;
    return Waited::Readable;
}

// True unless `interval` passes with `stop` silent.
inline bool StopsWithin(Socket stop, std::chrono::milliseconds interval) {
    pollfd watched = {stop, POLLIN, 0};
    return poll(&watched, 1, static_cast<int>(interval.count())) != 0;
}

#endif

}  // namespace plakaru::testing::loopback
