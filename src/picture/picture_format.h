#pragma once
// What a picture's bytes are, read from their first bytes, and the file name "另存为…" offers.

#include <string_view>

#include "text/text.h"

namespace plakaru::picture {

enum class PictureFormat { Gif, Jpeg, Png, Unknown };

// The format named by the file's signature; the rest of the bytes is not examined.
PictureFormat SniffPictureFormat(const Bytes& picture);

// ".gif", ".jpg" or ".png"; anything else keeps ".gif", as 保存 names every picture.
std::string_view PictureExtension(PictureFormat format);

// The name offered for the picture: the template's title (GBK) and the extension of the
// picture's real format. A title that 保存 would refuse, or none, gives the plain name "图片".
Text SaveAsFileName(const Text& title, const Bytes& picture);

}  // namespace plakaru::picture
