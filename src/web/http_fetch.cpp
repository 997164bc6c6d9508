#include "web/http_fetch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/context.h"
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
// Buffers the routine reads the response's header block into for its own checks: most blocks
// fit the first; the second holds any block the client accepts at all.
constexpr std::size_t kOwnHeaderBuffers[] = {std::size_t{16} * 1024, std::size_t{1024} * 1024};
// The body's buffer when the response announces no length: where it starts, and how far it grows
// by doubling.
constexpr std::size_t kFirstBodyBuffer = std::size_t{16} * 1024;
constexpr std::size_t kLastDoubledBodyBuffer = std::size_t{1024} * 1024;

class SteadyClock final : public platform::Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::now();
    }
};

const platform::Clock& DefaultClock() {
    static const SteadyClock clock;
    return clock;
}

// Time the request itself has taken: the stretches between the event passes, summed.
class RequestTime {
public:
    RequestTime(const platform::Clock& clock, std::chrono::milliseconds limit)
        : clock_(clock), limit_(limit), since_(clock.Now()) {}

    // Ends the current stretch; false once the request has run past its limit.
    bool Lap() {
        spent_ += clock_.Now() - since_;
        return spent_ <= limit_;
    }
    // Starts the next stretch (after an event pass).
    void Restart() { since_ = clock_.Now(); }

private:
    const platform::Clock& clock_;
    std::chrono::steady_clock::duration limit_;
    std::chrono::steady_clock::time_point since_;
    std::chrono::steady_clock::duration spent_{};
};

// True when the address begins with a scheme name and "://" and the scheme is neither http nor
// https ("file://", "ftp://", ...). Addresses without a scheme stay requestable, as before.
bool NamesAnotherScheme(std::string_view address) {
    const std::size_t end = address.find("://");
    if (end == std::string_view::npos || end == 0) return false;
    const std::string_view scheme = address.substr(0, end);
    const auto isSchemeByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.';
    };
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeByte)) return false;
    return !EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https");
}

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

// The final response's raw header block; empty when the client cannot hand it out.
std::string RawHeaderBlock(platform::InternetClient& internet, platform::InternetHandle request) {
    for (const std::size_t capacity : kOwnHeaderBuffers) {
        std::string buffer(capacity, '\0');
        if (internet.QueryRawHeaders(request, buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
    }
    return {};
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The body length the response announces. None when it announces none, when its body is framed
// otherwise (any Transfer-Encoding, which the client checks itself), when its status carries no
// body (1xx, 204, 304), or when the length is not a plain decimal number.
std::optional<std::uint64_t> AnnouncedLength(std::string_view block) {
    const std::size_t statusEnd = block.find("\r\n");
    const std::string_view statusLine = block.substr(0, statusEnd);
    const std::size_t space = statusLine.find(' ');
    const std::string_view status = space == std::string_view::npos ? "" : statusLine.substr(space + 1, 3);
    if (status.starts_with('1') || status == "204" || status == "304") return std::nullopt;

    std::optional<std::string_view> length;
    for (std::size_t at = statusEnd; at != std::string_view::npos && at + 2 < block.size();) {
        const std::size_t next = block.find("\r\n", at + 2);
        const std::string_view line =
            block.substr(at + 2, next == std::string_view::npos ? next : next - at - 2);
        at = next;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        if (EqualsIgnoringCase(name, "Transfer-Encoding")) return std::nullopt;
        if (EqualsIgnoringCase(name, "Content-Length") && !length)
            length = TrimBlanks(line.substr(colon + 1));
    }
    if (!length || length->empty() || length->size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : *length) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Room for one more piece at the body's end. A body of unknown length grows by doubling while it
// is small (pages and records); past that it gets the whole allowance up to the size limit at
// once, which costs address space only: pages are touched as bytes arrive, and the body is never
// copied again. Copying a large body from block to block would hold it twice, and the allocator
// may keep the freed blocks.
void MakeRoomForAPiece(std::string& body, std::size_t maxBodyBytes) {
    if (body.capacity() - body.size() >= kReadPiece) return;
    std::size_t wanted = std::max(body.capacity() * 2, kFirstBodyBuffer);
    if (wanted > kLastDoubledBodyBuffer) wanted = maxBodyBytes + kReadPiece;
    body.reserve(std::max(std::min(wanted, maxBodyBytes + kReadPiece), body.size() + kReadPiece));
}

// Reads the body piece by piece straight into its end, letting the window handle its events
// before every read. True when it ended whole: a read of 0 bytes after the last byte. A read that
// fails, a body past the size limit or a request past its time limit give false.
bool ReadBody(platform::InternetClient& internet, platform::EventLoop& events,
              platform::InternetHandle request, const FetchLimits& limits, RequestTime& time,
              std::string& body) {
    for (;;) {
        if (!time.Lap()) return false;
        events.ProcessPendingEvents();
        time.Restart();
        MakeRoomForAPiece(body, limits.maxBodyBytes);
        const std::size_t size = body.size();
        body.resize(size + kReadPiece);
        std::size_t read = 0;
        const bool ok = internet.ReadFile(request, body.data() + size, kReadPiece, read);
        read = ok ? std::min(read, kReadPiece) : 0;
        body.resize(size + read);
        if (!ok) return false;
        if (read == 0) return time.Lap();
        if (body.size() > limits.maxBodyBytes) return false;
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

std::optional<Bytes> HttpFetchOutcome(platform::InternetClient& internet, platform::EventLoop& events,
                                      const Text& address, const FetchOptions& options) {
    if (NamesAnotherScheme(address.view())) return {};
    RequestTime time(options.clock != nullptr ? *options.clock : DefaultClock(), options.limits.totalTime);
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
    // The outcome is not examined: a send that failed shows up as a failed first read.
    internet.SendRequest(request.get(), headers, post ? options.postData.ToBytes() : Bytes());

    // A body announced larger than the limit is not read at all; one announced within it gets
    // its whole buffer at once (and room for the final read of 0 bytes).
    const std::optional<std::uint64_t> length = AnnouncedLength(RawHeaderBlock(internet, request.get()));
    bool whole = !length || *length <= options.limits.maxBodyBytes;
    std::string body;
    if (whole && length) body.reserve(static_cast<std::size_t>(*length) + kReadPiece);
    if (whole) whole = ReadBody(internet, events, request.get(), options.limits, time, body);
    if (length && body.size() != *length) whole = false;
    if (options.responseHeaders != nullptr) {
        *options.responseHeaders = QueryResponseHeaders(internet, request.get());
    }
    if (!whole) return std::nullopt;
    return Bytes(std::move(body));
}

Bytes HttpFetch(platform::InternetClient& internet, platform::EventLoop& events, const Text& address,
                const FetchOptions& options) {
    return HttpFetchOutcome(internet, events, address, options).value_or(Bytes());
}

Text HttpFetchText(platform::InternetClient& internet, platform::EventLoop& events, const Text& address,
                   const FetchOptions& options) {
    return Text::FromBytes(HttpFetch(internet, events, address, options));
}

std::optional<Bytes> HttpFetchOutcome(const Context& ctx, const Text& address, const FetchOptions& options) {
    FetchOptions withClock = options;
    if (withClock.clock == nullptr) withClock.clock = &ctx.clock;
    return HttpFetchOutcome(ctx.internet, ctx.events, address, withClock);
}

Bytes HttpFetch(const Context& ctx, const Text& address, const FetchOptions& options) {
    return HttpFetchOutcome(ctx, address, options).value_or(Bytes());
}

Text HttpFetchText(const Context& ctx, const Text& address, const FetchOptions& options) {
    return Text::FromBytes(HttpFetch(ctx, address, options));
}

}  // namespace plakaru::web
