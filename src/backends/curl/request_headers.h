#pragma once
// Turns a request's header block into libcurl's header list so that exactly those lines go on
// the wire after the request line, Host and User-Agent, in the block's order.

#include <string_view>

#include "backends/curl/curl_handles.h"

namespace plakaru::platform::curl {

// One list entry per line of the block (lines end in "\r\n" or "\n"). A line with an empty value
// ("X-Empty:") is kept as it is on the wire, not taken as libcurl's "remove this header".
// Headers libcurl would add by itself (Accept, Expect, Content-Type, Content-Length, Pragma,
// Proxy-Connection) are switched off unless the block names them.
[[nodiscard]] HeaderList ToHeaderList(std::string_view block);

}  // namespace plakaru::platform::curl
