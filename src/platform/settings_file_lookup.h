#pragma once
// Where the optional settings file, plakaru.ini, is found on each system, and its bytes as read.
// The program and plakaru-make look in the same places, so both talk to the same site.
//   Linux:   $XDG_CONFIG_HOME/plakaru/plakaru.ini, ~/.config/plakaru/plakaru.ini by default.
//   Windows: plakaru.ini next to the program, else %APPDATA%\Plakaru\plakaru.ini.

#include <cstddef>
#include <optional>

#include "platform/files.h"
#include "text/text.h"

namespace plakaru::platform {

// A settings file is a few lines; anything larger is refused without being read whole.
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

struct SettingsFile {
    Text displayName;              // its path as a GBK text, for the user
    std::optional<Bytes> content;  // absent: it exists but cannot be read, or is no regular file
};

// The settings file of this user: absent when there is none. A file that exists but cannot be
// read comes without content; one past the size limit comes with one byte more than the limit.
// `files` gives the program's folder (Windows looks there first).
std::optional<SettingsFile> FindSettingsFile(const Files& files);

}  // namespace plakaru::platform
