#pragma once
// plakaru-serve's command line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/http_server.h"

namespace plakaru::serve {

struct ServeOptions {
    platform::ListenAddress listen{"127.0.0.1", 8046};
    int jobs = 4;
    std::size_t queue = 32;
    std::optional<std::string> cacheFolder;  // none: the default one
    std::uint64_t cacheBytes = std::uint64_t{512} * 1024 * 1024;
    std::chrono::seconds maxAge{86'400};
    std::chrono::seconds timeout{30};
    std::chrono::seconds refresh{300};
    bool help = false;
};

// The options, or what is wrong with them.
[[nodiscard]] std::variant<ServeOptions, std::string> ParseServeOptions(
    const std::vector<std::string>& arguments);
[[nodiscard]] std::string_view ServeUsage();
// True for an address of the loopback interface (127.0.0.0/8, ::1).
[[nodiscard]] bool IsLoopback(std::string_view host);

}  // namespace plakaru::serve
