#pragma once
// The user's pictures folder as the desktop names it in $XDG_CONFIG_HOME/user-dirs.dirs.

#include <optional>
#include <string>
#include <string_view>

namespace plakaru::platform {

// The pictures folder a user-dirs.dirs file names: its last XDG_PICTURES_DIR="..." line whose
// value is "$HOME" (alone or followed by "/...") or an absolute path, with "$HOME" replaced by
// `home` and a backslash taking the next byte as it is. Absent when no such line is found; lines
// in any other form are passed over, as the desktop's own reader does.
[[nodiscard]] std::optional<std::string> PicturesFolderFromUserDirs(std::string_view file,
                                                                    std::string_view home);

// The user's configuration folder from the values of $XDG_CONFIG_HOME and $HOME (null when
// unset): XDG_CONFIG_HOME when it is an absolute path (a relative one is invalid and ignored, as
// the base directory rules say), else HOME/.config; absent when neither gives one.
[[nodiscard]] std::optional<std::string> ConfigFolder(const char* xdgConfigHome, const char* home);

}  // namespace plakaru::platform
