#pragma once
// A picture's pixels as the clipboard, the drag and its image take them (FramePixels), read out
// of GDI+.

#include "backends/win32/picture_clipboard.h"
#include "text/text.h"

namespace Gdiplus {
class Bitmap;
}

namespace plakaru::platform::win32 {

// The bitmap's pixels; no pixels when they cannot be read.
FramePixels PixelsOf(Gdiplus::Bitmap& bitmap);

// The first frame of the picture file held in the bytes, decoded under the decode limits of the
// picture box; no pixels when the bytes are no such picture.
FramePixels FirstFramePixels(const Bytes& picture);

}  // namespace plakaru::platform::win32
