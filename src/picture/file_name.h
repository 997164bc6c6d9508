#pragma once

#include "text/text.h"

namespace plakaru::picture {

// True when the GBK text can stand as a file name inside a folder without leaving it: no path
// separator and no control character, and not "." or ".." itself. Dots inside a longer name
// ("Wait...") are plain characters.
bool IsPlainFileName(const Text& name);

}  // namespace plakaru::picture
