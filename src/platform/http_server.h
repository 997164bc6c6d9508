#pragma once
// An HTTP server that hands each request to the core and takes its answer, now or later. The
// server reads requests on threads of its own, many at once, each whole (head and body, within
// the limits it was started with). A request read whole goes first to the quick answer, on the
// thread that read it; what the quick answer declines goes on to the handler on the thread that
// runs the event loop, whose answer comes from that thread, now or later. Listen, Port,
// StopListening, OpenConnections and the server's end are called on the loop's thread too.
// The server itself answers what never reaches the core: a head past its size limit, a broken
// request line, a client that sends nothing within the idle time.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plakaru::platform {

struct HttpRequest {
    std::string method;  // as sent: "GET", "HEAD", "POST", ...
    // The path exactly as sent, still percent-encoded, without the query.
    std::string path;
    std::size_t targetLength = 0;  // the request target's length, query included
    // Header names in lower case, values as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool bodyTooLarge = false;  // the body went past the limit; `body` holds none of it

    [[nodiscard]] const std::string* Header(std::string_view lowerCaseName) const {
        for (const auto& [name, value] : headers)
            if (name == lowerCaseName) return &value;
        return nullptr;
    }
};

struct HttpAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The connection closes after this answer (a server that is draining says so).
    bool close = false;
};

// One request waiting for its answer, on the loop's thread. Answer once; destroying an exchange
// that was never answered answers 503. An exchange may outlive its client, and its server: the
// answer then goes nowhere.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    [[nodiscard]] virtual const HttpRequest& Request() const = 0;
    virtual void Answer(HttpAnswer answer) = 0;
};

struct HttpLimits {
    std::size_t connections = 256;      // open at once; more are refused
    std::size_t headBytes = 16 * 1024;  // request line and headers together
    std::size_t bodyBytes = 16 * 1024;  // a longer body is read no further
    std::chrono::seconds idle{15};      // a connection silent this long is closed
};

struct ListenAddress {
    std::string host;  // a numeric IPv4 or IPv6 address
    int port = 0;      // 0: a free one
};

struct HttpHandlers {
    // On one of the server's threads, many at once and while the loop is busy: the answer the
    // request gets at once, or none to hand it to `handler`. It must touch only what is safe
    // to share between threads. Empty: every request goes to `handler`.
    std::function<std::optional<HttpAnswer>(const HttpRequest&)> quick;
    // On the loop's thread, with what `quick` declined.
    std::function<void(std::unique_ptr<HttpExchange>)> handler;
};

class HttpServer {
public:
    virtual ~HttpServer() = default;
    // Starts listening; false (and `problem` says why) when the address cannot be had.
    virtual bool Listen(const ListenAddress& address, const HttpLimits& limits, HttpHandlers handlers,
                        std::string& problem) = 0;
    // The port listened on (the free one chosen for port 0).
    [[nodiscard]] virtual int Port() const = 0;
    // Takes no new connections from now on; open ones still bring their requests.
    virtual void StopListening() = 0;
    // Connections open now, also idle ones between two requests.
    [[nodiscard]] virtual std::size_t OpenConnections() const = 0;
    // Closes every connection and ends the server's threads: neither handler is called once it
    // returns, so what they reach may go after it. The server's end does the same.
    virtual void Close() = 0;
};

}  // namespace plakaru::platform
