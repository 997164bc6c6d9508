#pragma once
// One HTTP request, returning the response body. Each call opens its own Internet handle,
// connection and request, reads the whole body while letting the window handle its events
// before every piece, closes all three and returns: nothing survives from one call to the next,
// so a fetch started from an event handler inside another fetch's read loop does not disturb it.
//
// No failure crosses the boundary: every failure gives an empty result, which cannot be told
// apart from an empty body. An error status (404, 500, ...) still returns that response's body.
// A body is returned only whole: one that ends in a transport failure (a reset connection, a
// broken chunk, fewer bytes than its Content-Length) counts as a failure, as does one that grows
// past the size limit or a request that runs past its time limit. A body announced past the size
// limit, or with a Content-Length that announces no usable length (web/response_head.h), is not
// read at all. An address naming a scheme other than http or https is never requested.

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/event_loop.h"
#include "platform/internet_client.h"
#include "text/text.h"

namespace plakaru {
struct Context;
}

namespace plakaru::web {

// Far above any catalogue page, version record or picture the program fetches, so only a broken
// or hostile server reaches them.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::chrono::milliseconds kDefaultTotalTime{90'000};

struct FetchLimits {
    // A body may reach this many bytes but not pass them; past them the download stops and the
    // result is empty. Memory stays within it (plus one read piece).
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
    // Time the request itself may take, from opening it to its last byte, on top of the client's
    // connect, send and receive time-outs; past it the result is empty. Time spent in event
    // passes (a handler's own work, a message box), before a read or inside one while the client
    // waits for bytes, does not count. A read that is waiting when the limit passes ends within
    // one receive time-out.
    std::chrono::milliseconds totalTime = kDefaultTotalTime;
};

struct FetchOptions {
    // "POST" in any letter case selects POST; anything else, empty included, selects GET.
    Text method;
    // When given (even as empty text), the request goes through this HTTP proxy, host ":" port.
    std::optional<Text> proxy;
    // Header lines sent with the request, each ending in "\r\n"; the default lines follow them.
    Text extraHeaders;
    // The request body, sent only with POST.
    Text postData;
    // When set, receives the raw response header block (status line and headers, each ending in
    // "\r\n") once the body has been read or has failed; empty text when the block does not fit
    // in the 1024-byte header buffer. Left untouched when the request fails before it is sent.
    Text* responseHeaders = nullptr;
    // When set, receives the final response's status, read from its whole header block whatever
    // its size; 0 when no response arrived. Left untouched when the request fails before it is
    // sent.
    int* responseStatus = nullptr;
    FetchLimits limits;
    // Measures the time limit; the steady clock when none is given.
    const platform::Clock* clock = nullptr;
};

// The body exactly as received, zero bytes included.
[[nodiscard]] Bytes HttpFetch(platform::InternetClient& internet, platform::EventLoop& events,
                              const Text& address, const FetchOptions& options = {});

// The same request, telling a failure from an empty body: absent whenever HttpFetch gives empty
// bytes for a failure (nothing could be requested, connected, sent or read whole); otherwise the
// body, which may be empty.
[[nodiscard]] std::optional<Bytes> HttpFetchOutcome(platform::InternetClient& internet,
                                                    platform::EventLoop& events, const Text& address,
                                                    const FetchOptions& options = {});

// The same bytes as a text, without character-set conversion: it ends at the body's first zero byte.
[[nodiscard]] Text HttpFetchText(platform::InternetClient& internet, platform::EventLoop& events,
                                 const Text& address, const FetchOptions& options = {});

// The same, with the context's Internet client, event loop and clock (a clock given in the
// options wins).
[[nodiscard]] Bytes HttpFetch(const Context& ctx, const Text& address, const FetchOptions& options = {});
[[nodiscard]] std::optional<Bytes> HttpFetchOutcome(const Context& ctx, const Text& address,
                                                    const FetchOptions& options = {});
[[nodiscard]] Text HttpFetchText(const Context& ctx, const Text& address, const FetchOptions& options = {});

}  // namespace plakaru::web
