#pragma once
// An HTTP server that hands each request to the core and takes its answer, now or later. Every
// request and every answer passes on the thread that runs the event loop; the server reads a
// request whole (head and body, within the limits it was started with) before it hands it on.
// The server itself answers what never reaches the core: a head past its size limit, a broken
// request line, a client that sends nothing within the idle time.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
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

// One request waiting for its answer. Answer once; destroying an exchange that was never
// answered answers 503. An exchange may outlive its client: the answer then goes nowhere.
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

class HttpServer {
public:
    using Handler = std::function<void(std::unique_ptr<HttpExchange>)>;
    virtual ~HttpServer() = default;
    // Starts listening; false (and `problem` says why) when the address cannot be had.
    virtual bool Listen(const ListenAddress& address, const HttpLimits& limits, Handler handler,
                        std::string& problem) = 0;
    // The port listened on (the free one chosen for port 0).
    [[nodiscard]] virtual int Port() const = 0;
    // Takes no new connections from now on; open ones still bring their requests.
    virtual void StopListening() = 0;
    // Connections open now, also idle ones between two requests.
    [[nodiscard]] virtual std::size_t OpenConnections() const = 0;
};

}  // namespace plakaru::platform
