#pragma once

#include "text/text.h"

namespace plakaru::picture {

// True when the GBK text can stand as a file name inside a folder without leaving it: no path
// separator, no control character and no "..".
bool IsPlainFileName(const Text& name);

}  // namespace plakaru::picture
