#pragma once
// plakaru-make's platform on Windows: the browser control in hidden host windows, WinINet,
// Win32 files, and Ctrl+C heard through the console's control handler.

#include <memory>

#include "make/command_platform.h"

namespace plakaru::make {

MadeCommandPlatform MakeWin32CommandPlatform();

}  // namespace plakaru::make
