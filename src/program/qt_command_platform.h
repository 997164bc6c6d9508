#pragma once
// plakaru-make's platform on Linux: Qt WebEngine pages with no display of their own, libcurl,
// POSIX files, and Ctrl+C (or SIGTERM) heard through a pipe.

#include <memory>
#include <string_view>

#include "make/command_platform.h"

namespace plakaru::make {

std::unique_ptr<CommandPlatform> MakeQtCommandPlatform();
// The same for another program on this platform: `program` names it in the one line a fatal
// engine fault leaves on standard error.
std::unique_ptr<CommandPlatform> MakeQtCommandPlatformFor(std::string_view program);

}  // namespace plakaru::make
