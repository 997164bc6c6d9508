#pragma once
// The skin the program carries inside itself: the skin library's image (a shared library,
// exactly as it would lie in a file) and the skin data it is attached with. Both are constant
// data of the program, valid for the whole run; no file of either exists at run time.

#include <string_view>

namespace plakaru::skin {

std::string_view EmbeddedSkinLibrary();
std::string_view EmbeddedSkinData();

}  // namespace plakaru::skin
