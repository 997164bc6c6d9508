#pragma once
// "复制图片" on Windows: the formats of handed_picture.h on the clipboard, among them a picture's
// pixels as a device-independent bitmap (CF_DIB) and, for a GIF, the file's own bytes under the
// registered format "image/gif".

#include <cstdint>
#include <string>
#include <vector>

#include "backends/win32/windows_api.h"
#include "text/text.h"

namespace plakaru::platform::win32 {

// A frame's pixels, top row first, each 0xAARRGGBB (not premultiplied).
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The registered clipboard format a GIF's bytes go under.
inline constexpr wchar_t kGifClipboardFormat[] = L"image/gif";

// A packed CF_DIB: a BITMAPINFOHEADER and 32-bit BI_RGB rows, bottom row first, the pixels
// drawn over white (a DIB's fourth byte is no alpha to most readers) and made opaque.
std::string PackedDib(const FramePixels& frame);

struct HandedFormat;

// Empties the clipboard and puts each format on it. `owner` owns the clipboard. False when there
// is nothing to put, or the clipboard could not be opened or written.
bool PutPictureOnClipboard(HWND owner, const std::vector<HandedFormat>& formats);

}  // namespace plakaru::platform::win32
