#pragma once
// plakaru-serve's platform on Linux: plakaru-make's (Qt WebEngine pages without a display,
// libcurl, POSIX files, SIGTERM heard through a pipe), libmicrohttpd on threads of its own that
// hand what only the loop can answer to Qt's event loop, and OpenSSL's SHA-256.

#include <memory>

#include "serve/serve_command.h"

namespace plakaru::program {

std::unique_ptr<serve::ServePlatform> MakeQtServePlatform();

}  // namespace plakaru::program
