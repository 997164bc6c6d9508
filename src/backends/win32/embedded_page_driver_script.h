#pragma once
// The page driver's in-page script (UTF-8), embedded into the program by the build.

#include <string_view>

namespace plakaru::platform::win32 {

std::string_view EmbeddedPageDriverScript();

}  // namespace plakaru::platform::win32
