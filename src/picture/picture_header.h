#pragma once
// What a picture's bytes are and the size they declare, read without decoding any pixels: the
// one rule both picture boxes follow. Only GIF, JPEG and PNG reach a decoder, and a file
// claiming a huge picture is refused before a decoder allocates for it.

#include <cstdint>
#include <optional>
#include <string>

#include "text/text.h"

namespace plakaru::picture {

enum class PictureFormat { Gif, Jpeg, Png, Unknown };

// The format named by the file's signature; the rest of the bytes is not examined.
PictureFormat SniffPictureFormat(const Bytes& picture);

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The largest picture a box decodes, in pixels (64 MiB as 32-bit pixels, e.g. 4096 x 4096),
// and its longest side. Larger pictures are kept as bytes but not decoded.
inline constexpr std::uint64_t kMaxPicturePixels = 4096ULL * 4096ULL;
inline constexpr std::uint32_t kMaxPictureSide = 16384;

// The canvas the file declares: a PNG's or JPEG's frame header; for a GIF the logical screen
// grown to hold every frame's rectangle up to where the file ends. Absent when the bytes are
// no GIF, JPEG or PNG, or end before the size is declared.
std::optional<PictureSize> DeclaredPictureSize(const Bytes& picture);

// The bytes a decoder is given for the picture: a cut GIF ends after its last whole frame with
// the trailer added, and a JPEG without its end marker gets one, so that decoders which refuse
// a file that ends early still show what arrived. Other bytes are given as they are.
std::string DecoderInput(const Bytes& picture);

// True when the size is not empty and within the limits above.
bool WithinDecodeLimits(PictureSize size);

}  // namespace plakaru::picture
