#pragma once
// A small HTTP server on 127.0.0.1 (ephemeral port) for tests and benchmarks of the Internet
// client. It records the exact bytes of every request and answers each with the bytes its
// responder gives, written unchanged, so a test controls every byte on the wire.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plakaru::testing {

struct Reply {
    explicit Reply(std::string bytes = {}, std::function<std::string()> more = {}, bool keepOpen = false)
        : bytes(std::move(bytes)), more(std::move(more)), keepOpen(keepOpen) {}

    std::string bytes;                          // written as they are
    std::shared_ptr<const std::string> shared;  // when set, written next without a copy (large bodies)
    std::function<std::string()> more;          // when set, called after `bytes` are out; its bytes follow
    bool keepOpen;  // at the end leave the connection open and silent until the server stops
    // When set, written again and again after everything above, `interval` apart, until the
    // client goes away or the server stops: a body or a header block that never ends, or one
    // that trickles. A client that closes its end meanwhile is heard at once (ClosedByClient).
    std::string repeat;
    std::chrono::milliseconds interval{0};
    bool reset = false;  // end with a connection reset instead of an orderly close
};

class LoopbackServer {
public:
    // Called on the connection's own thread with the request's bytes and its number (from 0).
    using Responder = std::function<Reply(const std::string& request, int number)>;

    explicit LoopbackServer(Responder responder);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    LoopbackServer(LoopbackServer&&) = delete;
    LoopbackServer& operator=(LoopbackServer&&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by the path.
    [[nodiscard]] std::string Address(std::string_view path) const;
    // Every request received so far, in the order they arrived.
    [[nodiscard]] std::vector<std::string> Requests() const;
    // Connections accepted so far, also those that never sent a whole request.
    [[nodiscard]] std::size_t Connections() const { return accepted_.load(); }
    // Connections whose client closed them while a repeated reply was still being written.
    [[nodiscard]] std::size_t ClosedByClient() const { return closedByClient_.load(); }

private:
    void AcceptLoop();
    void Serve(int connection);
    void RepeatUntilGone(int connection, const Reply& reply);
    // Reads one request: the head up to its blank line, then Content-Length body bytes.
    bool ReadRequest(int connection, std::string& request) const;
    [[nodiscard]] bool WaitReadable(int fd) const;

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::atomic<std::size_t> accepted_{0};
    std::atomic<std::size_t> closedByClient_{0};
    std::thread acceptor_;
};

// An https server on 127.0.0.1 (ephemeral port) that answers every request with the same bytes,
// under a certificate made when it starts. The clients under test trust the test authority, whose
// certificate is in TestAuthorityFile(), and no other made here.
class HttpsSite {
public:
    virtual ~HttpsSite() = default;
    // "https://127.0.0.1:PORT" followed by the path.
    [[nodiscard]] virtual std::string Address(std::string_view path) const = 0;
    // The requests that arrived over a connection whose client accepted the certificate.
    [[nodiscard]] virtual std::size_t Requests() const = 0;
};

enum class SiteCertificate {
    Trusted,             // for 127.0.0.1, by the test authority
    ByAnotherAuthority,  // for 127.0.0.1, by an authority of its own that nobody trusts
    ForAnotherName,      // by the test authority, for another host name only
};

// Null where the test program has no https server; rows that need one then say so and skip.
std::unique_ptr<HttpsSite> StartHttpsSite(std::string reply, SiteCertificate certificate);
// The PEM file of the test authority; empty where there is none.
std::string TestAuthorityFile();

// A loopback port that nothing listens on: connecting to it is refused.
int RefusingPort();

// A status line, Content-Length and Connection: close, a blank line, then the body.
std::string HttpResponse(std::string_view status, std::string_view body, std::string_view extraHeaders = {});

}  // namespace plakaru::testing
