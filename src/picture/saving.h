#pragma once

#include "platform/context.h"

namespace plakaru::picture {

// Click handler of 按钮3: writes the picture held by 图片框1 into the program's folder as
// 【title】.gif, named after the chosen template, and tells the user how that went.
void SavePicture(Context& ctx);

}  // namespace plakaru::picture
