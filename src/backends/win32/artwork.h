#pragma once
// The artwork embedded into the program, by resource name (the names the layouts use).

#include <string_view>

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

// The file's bytes, empty for an unknown name.
[[nodiscard]] std::string_view Artwork(std::string_view name);

// A window icon drawn from an image file held in memory (PNG, through GDI+, which the program
// has started). Null when the bytes hold no readable image. The caller destroys it.
[[nodiscard]] HICON IconFromImage(std::string_view image);

}  // namespace plakaru::platform::win32
