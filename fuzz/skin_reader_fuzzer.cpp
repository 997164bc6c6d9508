// The skin file reader: the data format and the scheme check, on any skin data.
// Data that reads without error encodes back to exactly its bytes.

#include "fuzz_support.h"
#include "skin/skin_format.h"
#include "skin/skin_scheme.h"

using namespace plakaru;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsView(data, size);
    const skin::Decoded decoded = skin::Decode(bytes);
    if (decoded.error != skin::FormatError::None) {
        FUZZ_CHECK(decoded.entries.empty());
        return 0;
    }
    const skin::Encoded encoded = skin::Encode(decoded.entries);
    FUZZ_CHECK(encoded.error == skin::FormatError::None);
    FUZZ_CHECK(encoded.data == bytes);

    const auto scheme = skin::ReadScheme(decoded.entries);
    if (!scheme) return 0;
    // A scheme holds every key once, and only values that are safe inside a style sheet.
    FUZZ_CHECK(scheme->size() == std::size(skin::kSchemeKeys));
    for (const auto& [key, value] : *scheme) {
        FUZZ_CHECK(value.find_first_of(";{}:/\\\"'()<>\r\n") == std::string::npos);
        FUZZ_CHECK(value.size() <= 7);
    }
    return 0;
}
