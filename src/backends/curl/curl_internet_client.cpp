#include "backends/curl/curl_internet_client.h"

#include "backends/curl/proxy_list.h"

namespace plakaru::platform::curl {
namespace {

constexpr int kHighestPort = 65535;

// Letters, digits, "-", "." and "_", and the bytes of non-ASCII (internationalised) names: a host
// with anything else ("?", "#", "@", a space) would let libcurl read the address differently.
bool IsPlainHostName(const std::string& host) {
    if (host.empty()) return false;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte >= 0x80;
        if (!plain) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> UrlFor(const std::string& host, int port, const std::string& path) {
    if (!IsPlainHostName(host) || port < 0 || port > kHighestPort || path.empty() || path[0] != '/') {
        return std::nullopt;
    }
    return "http://" + host + (port == 0 ? "" : ":" + std::to_string(port)) + path;
}

CurlInternetClient::CurlInternetClient(EventLoop& events, InternetClientOptions options,
                                       BrowserCookieLines browserCookies, std::string authorityFile)
    : events_(events),
      options_(options),
      browserCookies_(std::move(browserCookies)),
      authorityFile_(std::move(authorityFile)) {}

template <typename Kind>
Kind* CurlInternetClient::Find(InternetHandle handle) {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : std::get_if<Kind>(&found->second);
}

InternetHandle CurlInternetClient::Add(Entry entry) {
    const InternetHandle handle = nextHandle_++;
    handles_.emplace(handle, std::move(entry));
    return handle;
}

InternetHandle CurlInternetClient::Open(const Text& agent, AccessType access, const Text& proxyList,
                                        std::uint32_t /*flags*/) {
    Session session{agent.str(), access == AccessType::Proxy, std::nullopt};
    if (session.viaProxy) session.proxy = HttpProxyFrom(proxyList.view());
    return Add(std::move(session));
}

InternetHandle CurlInternetClient::Connect(InternetHandle internet, const Text& host, int port) {
    const Session* session = Find<Session>(internet);
    if (session == nullptr) return 0;
    return Add(Connection{*session, host.str(), port});
}

InternetHandle CurlInternetClient::OpenRequest(InternetHandle connection, const Text& method,
                                               const Text& path, const Text& version,
                                               std::uint32_t /*flags: nothing is cached*/) {
    const Connection* found = Find<Connection>(connection);
    if (found == nullptr) return 0;
    auto request = std::make_shared<Request>();
    request->connection = *found;
    request->method = method.str();
    request->path = path.str();
    request->http10 = version == Text("HTTP/1.0");
    return Add(std::move(request));
}

bool CurlInternetClient::SetOption(InternetHandle request, InternetOption option, std::uint32_t value) {
    auto* found = Find<std::shared_ptr<Request>>(request);
    if (found == nullptr) return false;
    const std::chrono::milliseconds limit{value};
    Timeouts& timeouts = (*found)->timeouts;
    switch (option) {
        case InternetOption::ConnectTimeout:
            timeouts.connect = limit;
            return true;
        case InternetOption::SendTimeout:
            timeouts.send = limit;
            return true;
        case InternetOption::ReceiveTimeout:
            timeouts.receive = limit;
            return true;
    }
    return false;
}

std::optional<TransferSetup> CurlInternetClient::SetupFor(const Request& request, const Text& headers,
                                                          const Bytes& body) const {
    const Session& session = request.connection.session;
    const bool post = request.method == "POST";
    if ((!post && request.method != "GET") || (session.viaProxy && !session.proxy)) return std::nullopt;
    std::optional<std::string> url = UrlFor(request.connection.host, request.connection.port, request.path);
    if (!url) return std::nullopt;
    TransferSetup setup{*url, session.agent, session.proxy, request.http10,
                        post, headers.str(), body.raw(),    request.timeouts};
    if (options_.timeoutOverride) {
        setup.timeouts = {*options_.timeoutOverride, *options_.timeoutOverride, *options_.timeoutOverride};
    }
    if (browserCookies_) setup.cookies = browserCookies_();
    setup.authorityFile = authorityFile_;
    return setup;
}

bool CurlInternetClient::SendRequest(InternetHandle request, const Text& headers, const Bytes& body) {
    const auto* found = Find<std::shared_ptr<Request>>(request);
    if (found == nullptr || (*found)->transfer) return false;
    const std::shared_ptr<Request> held = *found;
    const std::optional<TransferSetup> setup = SetupFor(*held, headers, body);
    if (!setup) return false;
    held->transfer = std::make_shared<Transfer>(*setup, events_);
    return held->transfer->Send();
}

std::shared_ptr<Transfer> CurlInternetClient::TransferOf(InternetHandle request) {
    const auto* found = Find<std::shared_ptr<Request>>(request);
    return found == nullptr ? nullptr : (*found)->transfer;
}

bool CurlInternetClient::ReadFile(InternetHandle request, char* buffer, std::size_t capacity,
                                  std::size_t& read) {
    read = 0;
    // Held for the whole read: an event handler run meanwhile may close the handle.
    const std::shared_ptr<Transfer> transfer = TransferOf(request);
    return transfer && transfer->Read(buffer, capacity, read);
}

bool CurlInternetClient::QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) {
    const std::shared_ptr<Transfer> transfer = TransferOf(request);
    return transfer && transfer->CopyRawHeaders(buffer, capacity);
}

void CurlInternetClient::CloseHandle(InternetHandle handle) {
    handles_.erase(handle);
}

}  // namespace plakaru::platform::curl
