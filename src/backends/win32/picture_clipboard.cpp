#include "backends/win32/picture_clipboard.h"

#include <cstring>

#include "backends/win32/global_memory.h"
#include "backends/win32/handed_picture.h"

namespace plakaru::platform::win32 {
namespace {

// Hands the memory to the clipboard, which owns it from then on.
bool Give(UINT format, OwnedGlobal memory) {
    if (!memory || ::SetClipboardData(format, memory.get()) == nullptr) return false;
    memory.release();
    return true;
}

class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) : open_(::OpenClipboard(owner) != FALSE) {}
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() {
        if (open_) ::CloseClipboard();
    }
    [[nodiscard]] bool Open() const { return open_; }

private:
    bool open_;
};

std::uint32_t OverWhite(std::uint32_t argb) {
    const std::uint32_t alpha = argb >> 24;
    std::uint32_t opaque = 0xFF000000U;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = (argb >> shift) & 0xFFU;
        opaque |= ((channel * alpha + 255U * (255U - alpha) + 127U) / 255U) << shift;
    }
    return opaque;
}

}  // namespace

std::string PackedDib(const FramePixels& frame) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = frame.width;
    header.biHeight = frame.height;  // positive: the bottom row first
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(frame.argb.size() * sizeof(std::uint32_t));
    std::string dib(sizeof(header) + header.biSizeImage, '\0');
    std::memcpy(dib.data(), &header, sizeof(header));
    char* rows = dib.data() + sizeof(header);
    const auto width = static_cast<std::size_t>(frame.width);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint32_t* source = frame.argb.data() + static_cast<std::size_t>(frame.height - 1 - y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            // BI_RGB's byte order (blue, green, red, reserved) is 0xAARRGGBB in little-endian.
            const std::uint32_t pixel = OverWhite(source[x]);
            std::memcpy(rows + (static_cast<std::size_t>(y) * width + x) * 4, &pixel, 4);
        }
    }
    return dib;
}

bool PutPictureOnClipboard(HWND owner, const std::vector<HandedFormat>& formats) {
    if (formats.empty()) return false;
    std::vector<OwnedGlobal> blocks;
    for (const HandedFormat& format : formats) {
        blocks.push_back(GlobalCopy(format.block));
        if (!blocks.back() || format.format == 0) return false;
    }
    const OpenClipboardScope clipboard(owner);
    if (!clipboard.Open() || ::EmptyClipboard() == FALSE) return false;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!Give(formats[i].format, std::move(blocks[i]))) return false;
    }
    return true;
}

}  // namespace plakaru::platform::win32
