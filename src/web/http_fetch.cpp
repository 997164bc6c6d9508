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
#include "web/response_head.h"
#include "web/url_parts.h"

namespace plakaru::web {
namespace {

using platform::AccessType;
using platform::InternetOption;

constexpr std::uint32_t kTimeoutMs = 18000;
constexpr std::size_t kReadPiece = 512;
constexpr std::size_t kHeaderBuffer = 1024;
// Sizes of the buffer the routine reads the final header block into for its own checks, tried
// in turn: most blocks fit the first; the second holds any block the client accepts at all.
constexpr std::size_t kCheckedHeaderBlockSizes[] = {std::size_t{16} * 1024, std::size_t{1024} * 1024};
// The body's buffer when the response announces no length: where it starts, and how far it grows
// by doubling.
constexpr std::size_t kFirstBodyBuffer = std::size_t{16} * 1024;
constexpr std::size_t kLastDoubledBodyBuffer = std::size_t{1024} * 1024;

const platform::Clock& DefaultClock() {
    static const platform::SteadyClock clock;
    return clock;
}

// Time the request itself has taken: the time since it began, less the time the event loop
// spent in its passes meanwhile, whether they ran between reads or inside the client's reads.
class RequestTime {
public:
    RequestTime(const platform::Clock& clock, const platform::EventLoop& events,
                std::chrono::milliseconds limit)
        : clock_(clock),
          events_(events),
          limit_(limit),
          start_(clock.Now()),
          passesAtStart_(events.TimeInPasses()) {}

    [[nodiscard]] bool WithinLimit() const {
        const auto passes = events_.TimeInPasses() - passesAtStart_;
        return clock_.Now() - start_ - passes <= limit_;
    }

private:
    const platform::Clock& clock_;
    const platform::EventLoop& events_;
    std::chrono::steady_clock::duration limit_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::duration passesAtStart_;
};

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

// The final response's whole header block, for the routine's own checks; empty when the client
// cannot hand it out.
std::string HeaderBlockToCheck(platform::InternetClient& internet, platform::InternetHandle request) {
    for (const std::size_t capacity : kCheckedHeaderBlockSizes) {
        std::string buffer(capacity, '\0');
        if (internet.QueryRawHeaders(request, buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
    }
    return {};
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
              platform::InternetHandle request, const FetchLimits& limits, const RequestTime& time,
              std::string& body) {
    for (;;) {
        if (!time.WithinLimit()) return false;
        events.ProcessPendingEvents();
        MakeRoomForAPiece(body, limits.maxBodyBytes);
        const std::size_t size = body.size();
        body.resize(size + kReadPiece);
        std::size_t read = 0;
        const bool ok = internet.ReadFile(request, body.data() + size, kReadPiece, read);
        read = ok ? std::min(read, kReadPiece) : 0;
        body.resize(size + read);
        if (!ok) return false;
        if (read == 0) return time.WithinLimit();
        if (body.size() > limits.maxBodyBytes) return false;
    }
}

// The raw block for the caller when it fits in the header buffer; empty text when it does not
// (the query then fails and copies nothing).
Text HeaderBlockForCaller(platform::InternetClient& internet, platform::InternetHandle request) {
    std::array<char, kHeaderBuffer> buffer{};
    if (!internet.QueryRawHeaders(request, buffer.data(), buffer.size())) return {};
    return Text(std::string_view(buffer.data(), buffer.size()));
}

}  // namespace

std::optional<Bytes> HttpFetchOutcome(platform::InternetClient& internet, platform::EventLoop& events,
                                      const Text& address, const FetchOptions& options) {
    if (NamesAnotherScheme(address.view())) return {};
    const RequestTime time(options.clock != nullptr ? *options.clock : DefaultClock(), events,
                           options.limits.totalTime);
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

    // A body announced larger than the limit, or with a length that is no length, is not read
    // at all; one announced within the limit gets its whole buffer at once (and room for the
    // final read of 0 bytes).
    const std::string head = HeaderBlockToCheck(internet, request.get());
    if (options.responseStatus != nullptr) *options.responseStatus = ResponseStatus(head);
    const std::optional<std::uint64_t> length = AnnouncedLength(head);
    bool bodyWhole = !length || (*length != kUnreadableLength && *length <= options.limits.maxBodyBytes);
    std::string body;
    if (bodyWhole && length) body.reserve(static_cast<std::size_t>(*length) + kReadPiece);
    if (bodyWhole) bodyWhole = ReadBody(internet, events, request.get(), options.limits, time, body);
    if (length && body.size() != *length) bodyWhole = false;
    if (options.responseHeaders != nullptr) {
        *options.responseHeaders = HeaderBlockForCaller(internet, request.get());
    }
    if (!bodyWhole) return std::nullopt;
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
