#pragma once
// plakaru-serve: the site's pictures as a local web service. Runs until SIGTERM or Ctrl+C, then
// drains: nothing new is taken, the requests waiting for a picture get it, and it ends within a
// few seconds. The service itself is the same on every system; ServePlatform is what differs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "make/command_platform.h"
#include "make/make_command.h"
#include "platform/context.h"
#include "platform/digest.h"
#include "platform/http_server.h"

namespace plakaru::serve {

inline constexpr int kStatusStopped = 0;
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusBadInput = 2;

// The maker's platform (pages without a display, downloads, timers, files and the loop that
// hears SIGTERM), plakaru-make's own, with an HTTP server and a digest beside it.
class ServePlatform {
public:
    virtual ~ServePlatform() = default;
    virtual make::CommandPlatform& Command() = 0;
    virtual platform::HttpServer& Http() = 0;
    [[nodiscard]] virtual const platform::Digest& Digest() const = 0;
};

using ServePlatformMaker = std::function<std::unique_ptr<ServePlatform>()>;

struct ServeEnvironment {
    Settings compiled;
    make::SettingsFileFinder findSettingsFile;
    std::string defaultCacheFolder;  // UTF-8; where pictures are kept without --cache
};

int RunServe(const std::vector<std::string>& arguments, const ServeEnvironment& environment,
             const ServePlatformMaker& makePlatform);

}  // namespace plakaru::serve
