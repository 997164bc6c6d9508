#pragma once
// The Internet client on libcurl. A session and a connection only record their settings; each
// request becomes one independent transfer when it is sent, under the rules of every libcurl
// transfer (KeepTransferRules); never from a cache (libcurl keeps none). A transfer that libcurl ends with an
// error (a reset, a broken chunk, a body shorter than its Content-Length, a time-out) makes the read fail.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "backends/curl/curl_handles.h"
#include "backends/curl/curl_transfer.h"
#include "platform/event_loop.h"
#include "platform/internet_client.h"

namespace plakaru::platform::curl {

// The cookies the program's browsers hold now, as Netscape cookie-file lines.
using BrowserCookieLines = std::function<std::vector<std::string>()>;

// The plain http address libcurl is given for a request to host and port (0 stands for the
// protocol's default) with this path; none when the host holds anything but a plain name, the
// port is out of range or the path does not begin with "/", so libcurl cannot read it another way.
std::optional<std::string> UrlFor(const std::string& host, int port, const std::string& path);

class CurlInternetClient : public InternetClient {
public:
    // The event loop runs between waits for body data and ends every read once it is ending.
    // Each request carries the browsers' cookies that apply to its address, as the browser
    // control's own Internet library does with the one store it shares with the control.
    // `authorityFile`, when named, holds the authorities https certificates are checked against
    // in place of the system's (a test's own).
    explicit CurlInternetClient(EventLoop& events, InternetClientOptions options = {},
                                BrowserCookieLines browserCookies = {}, std::string authorityFile = {});

    InternetHandle Open(const Text& agent, AccessType access, const Text& proxyList,
                        std::uint32_t flags) override;
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override;
    InternetHandle OpenRequest(InternetHandle connection, const Text& method, const Text& path,
                               const Text& version, std::uint32_t flags) override;
    bool SetOption(InternetHandle request, InternetOption option, std::uint32_t value) override;
    bool SendRequest(InternetHandle request, const Text& headers, const Bytes& body) override;
    bool ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) override;
    bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) override;
    void CloseHandle(InternetHandle handle) override;

private:
    struct Session {
        std::string agent;
        bool viaProxy = false;
        std::optional<std::string> proxy;  // none while via a proxy: no usable proxy was named
    };
    struct Connection {
        Session session;
        std::string host;
        int port = 0;
    };
    struct Request {
        Connection connection;
        std::string method;
        std::string path;
        bool http10 = false;
        Timeouts timeouts;
        std::shared_ptr<Transfer> transfer;
    };
    using Entry = std::variant<Session, Connection, std::shared_ptr<Request>>;

    template <typename Kind>
    Kind* Find(InternetHandle handle);
    InternetHandle Add(Entry entry);
    [[nodiscard]] std::optional<TransferSetup> SetupFor(const Request& request, const Text& headers,
                                                        const Bytes& body) const;
    std::shared_ptr<Transfer> TransferOf(InternetHandle request);

    CurlLibrary library_;
    EventLoop& events_;
    InternetClientOptions options_;
    BrowserCookieLines browserCookies_;
    std::string authorityFile_;
    std::unordered_map<InternetHandle, Entry> handles_;
    InternetHandle nextHandle_ = 1;
};

}  // namespace plakaru::platform::curl
