#include "backends/win32/picture_pixels.h"

#include <objidl.h>
#include <propidl.h>

#include "backends/win32/windows_api.h"
// (GDI+ needs the COM and property declarations before it.)
#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "picture/picture_header.h"

namespace plakaru::platform::win32 {
namespace {

struct StreamReleaser {
    void operator()(IStream* stream) const { stream->Release(); }
};

}  // namespace

FramePixels PixelsOf(Gdiplus::Bitmap& bitmap) {
    FramePixels pixels;
    const auto width = static_cast<int>(bitmap.GetWidth());
    const auto height = static_cast<int>(bitmap.GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (width <= 0 || height <= 0 ||
        bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row =
            static_cast<const std::uint32_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride / 4;
        std::copy_n(row, width, pixels.argb.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    bitmap.UnlockBits(&data);
    return pixels;
}

FramePixels FirstFramePixels(const Bytes& picture) {
    const std::optional<picture::PictureSize> declared = picture::DeclaredPictureSize(picture);
    if (!declared || !picture::WithinDecodeLimits(*declared) || picture.size() > UINT_MAX - 2) return {};
    const std::string input = picture::DecoderInput(picture);
    const std::unique_ptr<IStream, StreamReleaser> stream(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(input.data()), static_cast<UINT>(input.size())));
    if (!stream) return {};
    Gdiplus::Image image(stream.get(), FALSE);
    const UINT width = image.GetWidth();
    const UINT height = image.GetHeight();
    if (image.GetLastStatus() != Gdiplus::Ok || width == 0 || height == 0 ||
        !picture::WithinDecodeLimits({width, height}))
        return {};
    Gdiplus::Bitmap frame(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
    if (frame.GetLastStatus() != Gdiplus::Ok) return {};
    {
        Gdiplus::Graphics graphics(&frame);
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        if (graphics.DrawImage(&image, 0, 0, static_cast<INT>(width), static_cast<INT>(height)) !=
            Gdiplus::Ok)
            return {};
    }
    return PixelsOf(frame);
}

}  // namespace plakaru::platform::win32
