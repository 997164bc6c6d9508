#pragma once
// One HTTP request, returning the response body. Each call opens its own Internet handle,
// connection and request, reads the whole body while letting the window handle its events
// before every piece, closes all three and returns: nothing survives from one call to the next,
// so a fetch started from an event handler inside another fetch's read loop does not disturb it.
//
// No failure crosses the boundary: every failure gives an empty result, which cannot be told
// apart from an empty body. An error status (404, 500, ...) still returns that response's body.

#include <optional>

#include "platform/event_loop.h"
#include "platform/internet_client.h"
#include "text/text.h"

namespace plakaru::web {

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
    // "\r\n") after the body has been read; empty text when the block does not fit in the
    // 1024-byte header buffer. Left untouched when the request fails before its body is read.
    Text* responseHeaders = nullptr;
};

// The body exactly as received, zero bytes included.
[[nodiscard]] Bytes HttpFetch(platform::InternetClient& internet, platform::EventLoop& events,
                              const Text& address, const FetchOptions& options = {});

// The same bytes as a text, without character-set conversion: it ends at the body's first zero byte.
[[nodiscard]] Text HttpFetchText(platform::InternetClient& internet, platform::EventLoop& events,
                                 const Text& address, const FetchOptions& options = {});

}  // namespace plakaru::web
