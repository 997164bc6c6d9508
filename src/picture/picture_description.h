#pragma once
// What the main window's picture box tells assistive technology about the picture it shows.

#include "platform/context.h"
#include "text/text.h"

namespace plakaru::picture {

// The description of `picture` just shown in 图片框1: the chosen template's title with the
// size the picture declares ("标题，396×515 像素"); without a picture (nothing arrived, or
// bytes that are no picture), the status line's text, which says what went wrong.
void DescribeShownPicture(Context& ctx, const Bytes& picture);

}  // namespace plakaru::picture
