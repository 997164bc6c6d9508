#pragma once
// Reads the proxy list given when a session is opened ("http=host:port", or "host:port" for
// every protocol; entries separated by spaces or ";").

#include <optional>
#include <string>
#include <string_view>

namespace plakaru::platform::curl {

// The proxy for plain HTTP as libcurl takes it ("http://host:port"), or nothing when the list
// names no usable HTTP proxy (an empty list, or "http=" with nothing after it).
[[nodiscard]] std::optional<std::string> HttpProxyFrom(std::string_view list);

}  // namespace plakaru::platform::curl
