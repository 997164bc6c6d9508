#pragma once
// plakaru-make's platform on Linux: Qt WebEngine pages with no display of their own, libcurl,
// POSIX files, and Ctrl+C (or SIGTERM) heard through a pipe.

#include <memory>

#include "make/command_platform.h"

namespace plakaru::make {

std::unique_ptr<CommandPlatform> MakeQtCommandPlatform();

}  // namespace plakaru::make
