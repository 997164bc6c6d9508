// The picture boxes' header reader (JPEG, GIF, PNG sizes read before any decoding) and the
// repair of cut files, on any bytes that a preview download can bring.
// Properties, each checked against what this target reads from the bytes itself:
//  - a PNG declares the big-endian width and height at offsets 16 and 20 of its IHDR chunk;
//  - a GIF declares its logical screen grown to the frame rectangles walked here;
//  - a JPEG's declared size stands in a start-of-frame segment of the file;
//  - the decoder's input is the file itself, a JPEG with its end marker added, or a GIF's
//    beginning with its trailer: a repair never invents picture data.

#include <algorithm>
#include <optional>

#include "fuzz_support.h"
#include "picture/picture_header.h"

using namespace plakaru;
using picture::DeclaredPictureSize;
using picture::DecoderInput;
using picture::PictureSize;

namespace {

std::uint32_t At(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}
std::uint32_t BigEndian(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | At(bytes, at + i);
    return value;
}
std::uint32_t LittleEndian16(std::string_view bytes, std::size_t at) {
    return At(bytes, at) | At(bytes, at + 1) << 8;
}

std::optional<PictureSize> PngHeader(std::string_view bytes) {
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    return PictureSize{BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
}

// The logical screen and every frame rectangle met before the trailer, an unknown block or the
// end of the bytes: the canvas a decoder may draw on.
std::optional<PictureSize> GifCanvas(std::string_view bytes) {
    if (bytes.size() < 13) return std::nullopt;
    PictureSize canvas{LittleEndian16(bytes, 6), LittleEndian16(bytes, 8)};
    const auto table = [&](std::size_t flagsAt) -> std::size_t {
        const std::uint32_t flags = At(bytes, flagsAt);
        return (flags & 0x80U) == 0 ? 0 : std::size_t{3} << ((flags & 0x07U) + 1);
    };
    // Past the sub-blocks starting at `at`, or npos when the bytes end inside them.
    const auto skipSubBlocks = [&](std::size_t at) {
        while (at < bytes.size() && At(bytes, at) != 0) at += At(bytes, at) + 1;
        return at < bytes.size() ? at + 1 : std::string_view::npos;
    };
    std::size_t at = 13 + table(10);
    while (at < bytes.size()) {
        if (bytes[at] == '!') {  // an extension: introducer, label, sub-blocks
            at = skipSubBlocks(at + 2);
        } else if (bytes[at] == ',' && at + 10 <= bytes.size()) {  // an image descriptor
            canvas.width =
                std::max(canvas.width, LittleEndian16(bytes, at + 1) + LittleEndian16(bytes, at + 5));
            canvas.height =
                std::max(canvas.height, LittleEndian16(bytes, at + 3) + LittleEndian16(bytes, at + 7));
            at = skipSubBlocks(at + 10 + table(at + 9) + 1);  // past the LZW code size
        } else {
            break;  // the trailer, a cut descriptor or no GIF block
        }
    }
    return canvas;
}

bool IsStartOfFrameAt(std::string_view bytes, std::size_t at, PictureSize size) {
    if (at + 9 > bytes.size() || At(bytes, at) != 0xFF) return false;
    const std::uint32_t marker = At(bytes, at + 1);
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    return startOfFrame && BigEndian(bytes, at + 5, 2) == size.height &&
           BigEndian(bytes, at + 7, 2) == size.width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsView(data, size);
    const Bytes picture(bytes);
    const std::optional<PictureSize> declared = DeclaredPictureSize(picture);
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) {
        FUZZ_CHECK(declared == PngHeader(bytes));
    } else if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        FUZZ_CHECK(declared == GifCanvas(bytes));
    } else if (bytes.starts_with("\xFF\xD8\xFF")) {
        if (declared) {
            bool found = false;
            for (std::size_t at = 2; at < bytes.size() && !found; ++at)
                found = IsStartOfFrameAt(bytes, at, *declared);
            FUZZ_CHECK(found);
        }
    } else {
        FUZZ_CHECK(!declared);
    }

    const std::string input = DecoderInput(picture);
    const std::string_view given(input);
    const bool asItIs = given == bytes;
    const bool jpegEnded =
        given.size() == bytes.size() + 2 && given.starts_with(bytes) && given.ends_with("\xFF\xD9");
    const bool gifCut = given.ends_with(';') && given.size() <= bytes.size() + 1 &&
                        bytes.starts_with(given.substr(0, given.size() - 1));
    FUZZ_CHECK(asItIs || jpegEnded || gifCut);
    return 0;
}
