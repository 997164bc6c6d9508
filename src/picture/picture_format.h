#pragma once
// The file name "另存为…" offers, with the extension of the picture's real format.

#include <string_view>

#include "picture/picture_header.h"
#include "platform/files.h"
#include "text/text.h"

namespace plakaru::picture {

// ".gif", ".jpg" or ".png"; anything else keeps ".gif", as 保存 names every picture.
std::string_view PictureExtension(PictureFormat format);

// The name offered for the picture: the template's title (GBK) and the extension of the
// picture's real format. A title that saving would refuse under that name (AcceptsSaveName), or
// none, gives the plain name "图片".
Text SaveAsFileName(const Text& title, const Bytes& picture, const platform::Files& files);

}  // namespace plakaru::picture
