#pragma once
// plakaru-make's platform on Linux: Qt WebEngine pages with no display of their own, libcurl,
// POSIX files, and Ctrl+C (or SIGTERM) heard through a pipe.

#include <memory>
#include <string_view>

#include "make/command_platform.h"

namespace plakaru::make {

// The platform, or RootWithSandbox when this process runs as root and the user has not switched
// the browser engine's sandbox off (the engine would refuse to start and end the process).
MadeCommandPlatform MakeQtCommandPlatform();
// The platform for another program on this one (no root check): `program` names it in the one
// line a fatal engine fault leaves on standard error.
std::unique_ptr<CommandPlatform> MakeQtCommandPlatformFor(std::string_view program);

}  // namespace plakaru::make
