// The picture box's header reader (JPEG, GIF, PNG sizes read before any decoding) and the
// repair of cut files, on any bytes that a preview download can bring.
// The decoder's input is the file itself, a JPEG with its end marker added, or a GIF's beginning
// with its trailer: a repair never invents picture data. A size within the limits is bounded.

#include "fuzz_support.h"
#include "platform/win32/picture_header.h"

using namespace plakaru;
using platform::win32::DeclaredPictureSize;
using platform::win32::DecoderInput;
using platform::win32::WithinDecodeLimits;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes picture(fuzz::AsView(data, size));
    if (const auto declared = DeclaredPictureSize(picture); declared && WithinDecodeLimits(*declared)) {
        FUZZ_CHECK(declared->width > 0 && declared->height > 0);
        FUZZ_CHECK(declared->width <= platform::win32::kMaxPictureSide);
        FUZZ_CHECK(declared->height <= platform::win32::kMaxPictureSide);
        FUZZ_CHECK(std::uint64_t{declared->width} * declared->height <= platform::win32::kMaxPicturePixels);
    }
    const std::string input = DecoderInput(picture);
    const std::string_view bytes = picture.view();
    const std::string_view given(input);
    const bool asItIs = given == bytes;
    const bool jpegEnded = given.size() == bytes.size() + 2 && given.starts_with(bytes) && given.ends_with("\xFF\xD9");
    const bool gifCut = given.ends_with(';') && given.size() <= bytes.size() + 1 &&
                        bytes.starts_with(given.substr(0, given.size() - 1));
    FUZZ_CHECK(asItIs || jpegEnded || gifCut);
    return 0;
}
