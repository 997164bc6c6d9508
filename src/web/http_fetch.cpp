#include "web/http_fetch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/system_texts.h"
#include "web/ascii_case.h"
#include "web/header_block.h"
#include "web/owned_handle.h"
#include "web/url_parts.h"

namespace plakaru::web {
namespace {

using platform::AccessType;
using platform::InternetOption;

constexpr std::uint32_t kTimeoutMs = 18000;
constexpr std::size_t kReadPiece = 512;
constexpr std::size_t kHeaderBuffer = 1024;

platform::InternetHandle OpenInternet(platform::InternetClient& internet, const FetchOptions& options) {
    if (options.proxy) {
        return internet.Open(Text(texts::kHttpAgent), AccessType::Proxy,
                             Text(texts::kHttpProxyPrefix) + *options.proxy, 0);
    }
    return internet.Open(Text(texts::kHttpAgent), AccessType::Direct, Text(), 0);
}

// The three time-outs, in the order the client expects; a failure to set one is ignored.
void SetTimeouts(platform::InternetClient& internet, platform::InternetHandle request) {
    for (const InternetOption option :
         {InternetOption::ConnectTimeout, InternetOption::ReceiveTimeout, InternetOption::SendTimeout}) {
        internet.SetOption(request, option, kTimeoutMs);
    }
}

// Reads the body piece by piece, letting the window handle its events before every read.
// A failed read counts as a read of 0 bytes and ends the body.
Bytes ReadBody(platform::InternetClient& internet, platform::EventLoop& events,
               platform::InternetHandle request) {
    Bytes body;
    for (;;) {
        events.ProcessPendingEvents();
        std::array<char, kReadPiece> piece{};
        std::size_t read = 0;
        if (!internet.ReadFile(request, piece.data(), piece.size(), read)) read = 0;
        if (read == 0) return body;
        body.Append(piece.data(), std::min(read, piece.size()));
    }
}

// The raw block when it fits in the header buffer; empty text when it does not (the query
// then fails and copies nothing).
Text QueryResponseHeaders(platform::InternetClient& internet, platform::InternetHandle request) {
    std::array<char, kHeaderBuffer> buffer{};
    if (!internet.QueryRawHeaders(request, buffer.data(), buffer.size())) return {};
    return Text(std::string_view(buffer.data(), buffer.size()));
}

}  // namespace

Bytes HttpFetch(platform::InternetClient& internet, platform::EventLoop& events, const Text& address,
                const FetchOptions& options) {
    const OwnedHandle session(internet, OpenInternet(internet, options));
    if (!session) return {};
    const OwnedHandle connection(internet,
                                 internet.Connect(session.get(), UrlHost(address), UrlPort(address)));
    if (!connection) return {};
    const bool post = EqualsIgnoringCase(options.method.view(), texts::kHttpPost);
    const Text method(post ? texts::kHttpPost : texts::kHttpGet);
    const OwnedHandle request(
        internet, internet.OpenRequest(connection.get(), method, UrlPath(address), Text(texts::kHttpVersion),
                                       platform::kFlagReload));
    if (!request) return {};
    SetTimeouts(internet, request.get());

    const Text headers = BuildHeaderBlock({options.extraHeaders, address, post, options.postData});
    // The outcome is not examined: a send that failed shows up as an empty body.
    internet.SendRequest(request.get(), headers, post ? options.postData.ToBytes() : Bytes());
    Bytes body = ReadBody(internet, events, request.get());
    if (options.responseHeaders != nullptr) {
        *options.responseHeaders = QueryResponseHeaders(internet, request.get());
    }
    return body;
}

Text HttpFetchText(platform::InternetClient& internet, platform::EventLoop& events, const Text& address,
                   const FetchOptions& options) {
    return Text::FromBytes(HttpFetch(internet, events, address, options));
}

}  // namespace plakaru::web
