#include "backends/win32/wininet_client.h"

#include <wininet.h>

#include <algorithm>
#include <string>

#include "backends/win32/win32_event_loop.h"
#include "backends/win32/windows_api.h"
#include "backends/win32/wininet_async.h"
#include "web/response_head.h"

namespace plakaru::platform::win32 {
namespace {

HINTERNET AsHandle(InternetHandle handle) {
    return reinterpret_cast<HINTERNET>(handle);
}  // NOLINT
InternetHandle FromHandle(HINTERNET handle) {
    return reinterpret_cast<InternetHandle>(handle);
}  // NOLINT

// Texts go to WinINet as their GBK bytes; an empty text stands for "none" where WinINet takes null.
const char* OrNull(const Text& text) {
    return text.size() == 0 ? nullptr : text.c_str();
}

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

WinInetClient::WinInetClient(EventLoop& events, InternetClientOptions options)
    : events_(events), options_(options) {}

InternetHandle WinInetClient::Open(const Text& agent, AccessType access, const Text& proxyList,
                                   std::uint32_t flags) {
    const bool viaProxy = access == AccessType::Proxy;
    // A proxy list that names no server cannot carry a request; WinINet would try anyway.
    if (viaProxy && !NamesAProxy(proxyList.view())) return 0;
    // Every session is asynchronous (backends/win32/wininet_async.h): a request that waits is
    // given up by closing its handle, the cancel WinINet documents for a pending call.
    const HINTERNET internet =
        InternetOpenA(agent.c_str(), viaProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                      viaProxy ? proxyList.c_str() : nullptr, nullptr, flags | INTERNET_FLAG_ASYNC);
    if (internet != nullptr && !AsyncRequest::Listen(internet)) {
        InternetCloseHandle(internet);
        return 0;
    }
    return FromHandle(internet);
}

InternetHandle WinInetClient::Connect(InternetHandle internet, const Text& host, int port) {
    if (port < 0 || port > 0xFFFF) return 0;
    // No context: the connection makes no call that pends, and is told nothing.
    return FromHandle(InternetConnectA(AsHandle(internet), host.c_str(), static_cast<INTERNET_PORT>(port),
                                       nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
}

InternetHandle WinInetClient::OpenRequest(InternetHandle connection, const Text& method, const Text& path,
                                          const Text& version, std::uint32_t flags) {
    AsyncRequest* call = AsyncRequest::Make();
    if (call == nullptr) return 0;
    const InternetHandle request =
        FromHandle(HttpOpenRequestA(AsHandle(connection), OrNull(method), OrNull(path), OrNull(version),
                                    nullptr, nullptr, flags, call->Context()));
    // Without a handle the block is left to WinINet, which may still tell it its closing.
    if (request != 0) requests_[request] = RequestState{.call = call};
    return request;
}

bool WinInetClient::SetOption(InternetHandle request, InternetOption option, std::uint32_t value) {
    DWORD timeout = value;
    if (options_.timeoutOverride) timeout = static_cast<DWORD>(options_.timeoutOverride->count());
    const auto state = requests_.find(request);
    if (state != requests_.end()) state->second.headerTime += std::chrono::milliseconds(timeout);
    return InternetSetOptionA(AsHandle(request), static_cast<DWORD>(option), &timeout, sizeof timeout) !=
           FALSE;
}

bool WinInetClient::SendRequest(InternetHandle request, const Text& headers, const Bytes& body) {
    const auto state = requests_.find(request);
    if (state == requests_.end() || state->second.failed) return false;
    // WinINet's own time-outs bound each wait for bytes, not the header block as a whole: a
    // server that sends one header line after another would hold the send for ever. So the
    // request is given up once the time-outs set on it have passed together; the handle's close
    // then cancels the pending send.
    const std::chrono::milliseconds limit = state->second.headerTime;
    AsyncRequest& call = *state->second.call;
    // The send reads them until it ends, and they stay as long as WinINet holds the request.
    call.headers = std::string(headers.view());
    call.body = std::string(body.view());
    call.Arm();
    const AsyncCall sent = CallStarted(HttpSendRequestA(
        AsHandle(request), call.headers.empty() ? nullptr : call.headers.data(),
        static_cast<DWORD>(call.headers.size()), call.body.empty() ? nullptr : call.body.data(),
        static_cast<DWORD>(call.body.size())));
    if (!Ended(request, sent, limit)) return false;
    if (IsUnfollowedRedirect(request)) {
        requests_[request].failed = true;
        return false;
    }
    return true;
}

// The end of a call on the request that may have pended: true when it succeeded. A failure, a
// limit that passed and the program's end all leave the request failed, so nothing more is
// asked of its handle but its close.
bool WinInetClient::Ended(InternetHandle request, AsyncCall call, std::chrono::milliseconds limit) {
    if (call == AsyncCall::Pending) {
        const auto state = requests_.find(request);
        const bool completed =
            state != requests_.end() && WaitLettingEventsRun(state->second.call->CompletedEvent(), limit);
        // The passes may have opened and closed other requests: the state is looked up again.
        const auto after = requests_.find(request);
        if (after == requests_.end()) return false;
        call = completed && after->second.call->Succeeded() ? AsyncCall::Done : AsyncCall::Failed;
    }
    if (call == AsyncCall::Done) return true;
    const auto state = requests_.find(request);
    if (state != requests_.end()) state->second.failed = true;
    return false;
}

// Waits for the call's completion as the reads wait for the body: the window's events run
// meanwhile (a download never freezes the program, and other pages' work goes on), and the time
// spent in those passes does not count against the limit (none when 0). False when the limit
// passed first, the wait failed, or the program is ending.
bool WinInetClient::WaitLettingEventsRun(HANDLE completed, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    const auto passesAtStart = events_.TimeInPasses();
    for (;;) {
        if (events_.Ending()) return false;
        DWORD wait = INFINITE;
        if (limit.count() > 0) {
            const auto used =
                std::chrono::steady_clock::now() - start - (events_.TimeInPasses() - passesAtStart);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - used);
            if (left.count() <= 0) return false;
            wait = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(left.count(), INFINITE - 1));
        }
        switch (WaitForHandlesOrInput(1, &completed, wait)) {
            case WAIT_OBJECT_0:
                return true;
            case WAIT_OBJECT_0 + 1:
                events_.ProcessPendingEvents();
                break;
            case WAIT_TIMEOUT:
                break;  // the limit is looked at again, less the passes' time
            default:
                return false;
        }
    }
}

// WinINet follows the redirects it may; a final response that is still a redirect was not
// followed (another scheme, too many redirects, or a status WinINet does not follow).
bool WinInetClient::IsUnfollowedRedirect(InternetHandle request) const {
    return web::IsRedirect(HeaderBlockOf(request));
}

bool WinInetClient::ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) {
    read = 0;
    const auto state = requests_.find(request);
    if (state == requests_.end() || state->second.failed) return false;
    // The window is gone: the rest of the body is not waited for.
    if (events_.Ending()) return false;
    // A read waits until it can fill the whole piece; asking first what has arrived lets a piece
    // end with the bytes that are there, so events run while the rest comes. Once the asking
    // ended, "the number of bytes of data that are available to be read immediately by a
    // subsequent call to InternetReadFile" is asked for again.
    for (;;) {
        AsyncRequest& call = *requests_.at(request).call;
        call.Arm();
        call.available = 0;
        const AsyncCall asked =
            CallStarted(InternetQueryDataAvailable(AsHandle(request), &call.available, 0, 0));
        if (asked == AsyncCall::Done) break;
        if (!Ended(request, asked, std::chrono::milliseconds(0))) return false;
    }
    // The pending read writes into the request's own piece, never into the caller's buffer.
    AsyncRequest& call = *requests_.at(request).call;
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(capacity, call.available == 0 ? capacity : call.available));
    if (call.piece.size() < wanted) call.piece.resize(wanted);
    call.Arm();
    call.got = 0;
    const AsyncCall reading =
        CallStarted(InternetReadFile(AsHandle(request), call.piece.data(), wanted, &call.got));
    if (!Ended(request, reading, std::chrono::milliseconds(0))) return false;
    RequestState& after = requests_.at(request);
    const DWORD got = std::min<DWORD>(after.call->got, wanted);
    std::copy_n(after.call->piece.data(), got, buffer);
    read = got;
    after.delivered += got;
    // WinINet reports a body cut short by the server as ended; the announced length tells.
    return got != 0 || !ShorterThanAnnounced(request);
}

bool WinInetClient::ShorterThanAnnounced(InternetHandle request) const {
    const auto state = requests_.find(request);
    if (state == requests_.end()) return false;
    const std::optional<std::uint64_t> announced = web::AnnouncedLength(HeaderBlockOf(request));
    return announced && state->second.delivered < *announced;
}

std::string WinInetClient::HeaderBlockOf(InternetHandle request) {
    DWORD size = 0;
    if (HttpQueryInfoA(AsHandle(request), HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr) != FALSE ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    std::string block(size, '\0');
    if (HttpQueryInfoA(AsHandle(request), HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &size, nullptr) ==
        FALSE) {
        return {};
    }
    block.resize(std::min<std::size_t>(size, block.size()));
    return block;
}

bool WinInetClient::QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) {
    if (capacity == 0) return false;
    const auto state = requests_.find(request);
    if (state != requests_.end() && state->second.failed) return false;
    DWORD size = static_cast<DWORD>(capacity);
    return HttpQueryInfoA(AsHandle(request), HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &size, nullptr) != FALSE;
}

void WinInetClient::CloseHandle(InternetHandle handle) {
    requests_.erase(handle);
    // Cookies are left alone: WinINet keeps them for the whole process, in the store the browser
    // controls of the program use as well, so a page's session goes on across every download.
    InternetCloseHandle(AsHandle(handle));
}

}  // namespace plakaru::platform::win32
