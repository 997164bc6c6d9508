#include "platform/win32/wininet_client.h"

#include "platform/win32/windows_api.h"
#include <wininet.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plakaru::platform::win32 {
namespace {

HINTERNET AsHandle(InternetHandle handle) { return reinterpret_cast<HINTERNET>(handle); }  // NOLINT
InternetHandle FromHandle(HINTERNET handle) { return reinterpret_cast<InternetHandle>(handle); }  // NOLINT

// Texts go to WinINet as their GBK bytes; an empty text stands for "none" where WinINet takes null.
const char* OrNull(const Text& text) { return text.size() == 0 ? nullptr : text.c_str(); }

// True when the proxy list ("http=host:port", "host:port", several apart by blanks or ';')
// names at least one proxy server.
bool NamesAProxy(std::string_view list) {
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find_first_of(" ;", at);
        if (end == std::string_view::npos) end = list.size();
        std::string_view entry = list.substr(at, end - at);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos) entry.remove_prefix(equals + 1);
        if (!entry.empty()) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

WinInetClient::WinInetClient(EventLoop& events, WinInetClientOptions options)
    : events_(events), options_(options) {}

InternetHandle WinInetClient::Open(const Text& agent, AccessType access, const Text& proxyList,
                                   std::uint32_t flags) {
    const bool viaProxy = access == AccessType::Proxy;
    // A proxy list that names no server cannot carry a request; WinINet would try anyway.
    if (viaProxy && !NamesAProxy(proxyList.view())) return 0;
    const InternetHandle internet = FromHandle(InternetOpenA(agent.c_str(), viaProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                                    viaProxy ? proxyList.c_str() : nullptr, nullptr, flags));
    if (internet != 0) sessions_.insert(internet);
    return internet;
}

InternetHandle WinInetClient::Connect(InternetHandle internet, const Text& host, int port) {
    if (port < 0 || port > 0xFFFF) return 0;
    return FromHandle(InternetConnectA(AsHandle(internet), host.c_str(), static_cast<INTERNET_PORT>(port), nullptr,
                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0));
}

InternetHandle WinInetClient::OpenRequest(InternetHandle connection, const Text& method, const Text& path,
                                          const Text& version, std::uint32_t flags) {
    const InternetHandle request = FromHandle(HttpOpenRequestA(AsHandle(connection), OrNull(method), OrNull(path),
                                                               OrNull(version), nullptr, nullptr, flags, 0));
    if (request != 0) delivered_[request] = 0;
    return request;
}

bool WinInetClient::SetOption(InternetHandle request, InternetOption option, std::uint32_t value) {
    DWORD timeout = value;
    if (options_.timeoutOverride) timeout = static_cast<DWORD>(options_.timeoutOverride->count());
    return InternetSetOptionA(AsHandle(request), static_cast<DWORD>(option), &timeout, sizeof timeout) != FALSE;
}

bool WinInetClient::SendRequest(InternetHandle request, const Text& headers, const Bytes& body) {
    std::string bodyBytes(body.view());  // WinINet takes the body through a non-const pointer
    return HttpSendRequestA(AsHandle(request), OrNull(headers), static_cast<DWORD>(headers.size()),
                            bodyBytes.empty() ? nullptr : bodyBytes.data(),
                            static_cast<DWORD>(bodyBytes.size())) != FALSE;
}

bool WinInetClient::ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) {
    read = 0;
    // The window is gone: the rest of the body is not waited for.
    if (events_.Ending()) return false;
    // InternetReadFile waits until it can fill the whole piece; asking first what has arrived
    // lets a piece end with the bytes that are there, so events run while the rest comes.
    DWORD available = 0;
    if (InternetQueryDataAvailable(AsHandle(request), &available, 0, 0) == FALSE) return false;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, available == 0 ? capacity : available));
    DWORD got = 0;
    if (InternetReadFile(AsHandle(request), buffer, wanted, &got) == FALSE) return false;
    read = got;
    const auto counted = delivered_.find(request);
    if (counted != delivered_.end()) counted->second += got;
    // WinINet reports a body cut short by the server as ended; the announced length tells.
    return got != 0 || !ShorterThanAnnounced(request);
}

bool WinInetClient::ShorterThanAnnounced(InternetHandle request) const {
    const auto counted = delivered_.find(request);
    if (counted == delivered_.end()) return false;
    char digits[32] = {};
    DWORD size = sizeof digits;
    if (HttpQueryInfoA(AsHandle(request), HTTP_QUERY_CONTENT_LENGTH, digits, &size, nullptr) == FALSE) return false;
    char* end = nullptr;
    const unsigned long long announced = std::strtoull(digits, &end, 10);
    return end != digits && counted->second < announced;
}

bool WinInetClient::QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) {
    if (capacity == 0) return false;
    DWORD size = static_cast<DWORD>(capacity);
    return HttpQueryInfoA(AsHandle(request), HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &size, nullptr) != FALSE;
}

void WinInetClient::CloseHandle(InternetHandle handle) {
    delivered_.erase(handle);
    InternetCloseHandle(AsHandle(handle));
    // WinINet keeps cookies for the whole process; a request's cookies end with its session,
    // so that nothing survives from one fetch to the next.
    if (sessions_.erase(handle) != 0 && sessions_.empty()) {
        InternetSetOptionA(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0);
    }
}

}  // namespace plakaru::platform::win32
