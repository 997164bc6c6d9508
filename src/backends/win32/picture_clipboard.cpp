#include "backends/win32/picture_clipboard.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace plakaru::platform::win32 {
namespace {

struct GlobalFreer {
    void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using OwnedGlobal = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalFreer>;

// Movable global memory holding `bytes`, as the clipboard takes it.
OwnedGlobal GlobalCopy(std::string_view bytes) {
    OwnedGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size()));
    if (!memory) return memory;
    void* target = ::GlobalLock(memory.get());
    if (target == nullptr) return {};
    std::memcpy(target, bytes.data(), bytes.size());
    ::GlobalUnlock(memory.get());
    return memory;
}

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

bool PutPictureOnClipboard(HWND owner, const FramePixels& frame, const Bytes& gifBytes) {
    if (frame.width <= 0 || frame.height <= 0) return false;
    OwnedGlobal dib = GlobalCopy(PackedDib(frame));
    OwnedGlobal gif = gifBytes.empty() ? OwnedGlobal() : GlobalCopy(gifBytes.view());
    const UINT gifFormat = gifBytes.empty() ? 0 : ::RegisterClipboardFormatW(kGifClipboardFormat);
    if (!dib || (!gifBytes.empty() && (!gif || gifFormat == 0))) return false;

    const OpenClipboardScope clipboard(owner);
    if (!clipboard.Open() || ::EmptyClipboard() == FALSE) return false;
    if (!Give(CF_DIB, std::move(dib))) return false;
    return gifBytes.empty() || Give(gifFormat, std::move(gif));
}

}  // namespace plakaru::platform::win32
