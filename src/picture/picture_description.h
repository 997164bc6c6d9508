#pragma once
// What the main window's picture box tells assistive technology about the picture it shows, and
// the name its picture takes when it leaves the program as a file.

#include "picture/picture_words.h"
#include "platform/context.h"
#include "text/text.h"

namespace plakaru::picture {

// The description of `picture` just shown in 图片框1, made with `lines`: the chosen template's
// title, the non-empty lines and the size the picture declares ("标题：一 / 二，396×515 像素");
// without a picture (nothing arrived, or bytes that are no picture), the status line's text,
// which says what went wrong. A picture's file, dragged out or copied, is named as 另存为…
// offers it: the title with the extension of its real format.
void DescribeShownPicture(Context& ctx, const Bytes& picture, const PictureLines& lines);

}  // namespace plakaru::picture
