#include "picture/picture_header.h"

#include <algorithm>
#include <string_view>

namespace plakaru::picture {
namespace {

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    [[nodiscard]] bool Has(std::size_t at, std::size_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    [[nodiscard]] std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    [[nodiscard]] std::uint32_t Little16(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
    [[nodiscard]] std::uint32_t Big16(std::size_t at) const { return Byte(at) << 8 | Byte(at + 1); }
    [[nodiscard]] std::uint32_t Big32(std::size_t at) const { return Big16(at) << 16 | Big16(at + 2); }
    [[nodiscard]] bool StartsWith(std::string_view signature) const { return bytes_.starts_with(signature); }
    [[nodiscard]] std::size_t Size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
};

std::optional<PictureSize> PngSize(const Reader& png) {
    // The signature, then the first chunk, which must be the image header.
    if (!png.Has(0, 24) || png.Big32(12) != 0x49484452U /* IHDR */) return std::nullopt;
    return PictureSize{png.Big32(16), png.Big32(20)};
}

bool IsStartOfFrame(std::uint32_t marker) {
    // SOF0-SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureSize> JpegSize(const Reader& jpeg) {
    std::size_t at = 2;  // past the start of image
    for (;;) {
        while (jpeg.Has(at, 1) && jpeg.Byte(at) == 0xFF && jpeg.Has(at + 1, 1) && jpeg.Byte(at + 1) == 0xFF)
            ++at;
        if (!jpeg.Has(at, 2) || jpeg.Byte(at) != 0xFF) return std::nullopt;
        const std::uint32_t marker = jpeg.Byte(at + 1);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the pixels before any frame header
        if (!jpeg.Has(at + 2, 2)) return std::nullopt;
        const std::uint32_t length = jpeg.Big16(at + 2);
        if (length < 2) return std::nullopt;
        if (IsStartOfFrame(marker)) {
            if (!jpeg.Has(at + 2, 7)) return std::nullopt;
            return PictureSize{jpeg.Big16(at + 7), jpeg.Big16(at + 5)};
        }
        at += 2 + length;
    }
}

// Past a run of data sub-blocks (each a length byte and its bytes, ended by a zero length);
// absent when the bytes end first.
std::optional<std::size_t> SkipSubBlocks(const Reader& gif, std::size_t at) {
    while (gif.Has(at, 1)) {
        const std::uint32_t length = gif.Byte(at);
        at += 1 + length;
        if (length == 0) return at;
    }
    return std::nullopt;
}

// What the blocks of a GIF declare, up to the trailer or where the bytes end.
struct GifLayout {
    PictureSize size;
    std::size_t wholeFramesEnd = 0;  // just past the last frame whose data is all there
    bool ended = false;              // the trailer was reached
};

std::optional<GifLayout> ReadGif(const Reader& gif) {
    if (!gif.Has(0, 13)) return std::nullopt;
    GifLayout layout;
    layout.size = PictureSize{gif.Little16(6), gif.Little16(8)};
    const auto colourTable = [](std::uint32_t flags) -> std::size_t {
        return (flags & 0x80U) != 0 ? 3U << ((flags & 7U) + 1) : 0;
    };
    std::size_t at = 13 + colourTable(gif.Byte(10));
    // Each frame's rectangle counts, since a decoder may draw a frame larger than the screen.
    while (gif.Has(at, 1)) {
        const std::uint32_t block = gif.Byte(at);
        if (block == 0x3B) {  // the trailer
            layout.ended = true;
            break;
        }
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            const std::optional<std::size_t> next = SkipSubBlocks(gif, at + 2);
            if (!next) break;
            at = *next;
        } else if (block == 0x2C) {  // a frame
            if (!gif.Has(at, 10)) break;
            layout.size.width = std::max(layout.size.width, gif.Little16(at + 1) + gif.Little16(at + 5));
            layout.size.height = std::max(layout.size.height, gif.Little16(at + 3) + gif.Little16(at + 7));
            at += 10 + colourTable(gif.Byte(at + 9));
            const std::optional<std::size_t> next = SkipSubBlocks(gif, at + 1);  // past the code size
            if (!next) break;
            at = *next;
            layout.wholeFramesEnd = at;
        } else {
            break;  // not a GIF block: the decoder stops here too
        }
    }
    return layout;
}

}  // namespace

PictureFormat SniffPictureFormat(const Bytes& picture) {
    const Reader reader(picture.view());
    if (reader.StartsWith("GIF87a") || reader.StartsWith("GIF89a")) return PictureFormat::Gif;
    if (reader.StartsWith("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
    if (reader.StartsWith("\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
    return PictureFormat::Unknown;
}

std::optional<PictureSize> DeclaredPictureSize(const Bytes& picture) {
    const Reader reader(picture.view());
    switch (SniffPictureFormat(picture)) {
        case PictureFormat::Gif: {
            const std::optional<GifLayout> layout = ReadGif(reader);
            return layout ? std::optional(layout->size) : std::nullopt;
        }
        case PictureFormat::Jpeg:
            return JpegSize(reader);
        case PictureFormat::Png:
            return PngSize(reader);
        case PictureFormat::Unknown:
            break;
    }
    return std::nullopt;
}

bool WithinDecodeLimits(PictureSize size) {
    return size.width > 0 && size.height > 0 && size.width <= kMaxPictureSide &&
           size.height <= kMaxPictureSide && std::uint64_t{size.width} * size.height <= kMaxPicturePixels;
}

std::string DecoderInput(const Bytes& picture) {
    const Reader reader(picture.view());
    std::string input(picture.view());
    const PictureFormat format = SniffPictureFormat(picture);
    if (format == PictureFormat::Gif) {
        const std::optional<GifLayout> layout = ReadGif(reader);
        if (layout && !layout->ended && layout->wholeFramesEnd > 0) {
            input.resize(layout->wholeFramesEnd);
            input += ';';
        }
    } else if (format == PictureFormat::Jpeg && !picture.view().ends_with("\xFF\xD9")) {
        input += "\xFF\xD9";
    }
    return input;
}

}  // namespace plakaru::picture
