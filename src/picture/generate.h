#pragma once

#include "platform/context.h"

namespace plakaru::picture {

// Click handler of 按钮1: writes the four lines into the page, presses its make button, lets
// the page work for two seconds and reads the preview.
void GeneratePicture(Context& ctx);

}  // namespace plakaru::picture
