#pragma once
// The skin data format, version 1. All numbers are little-endian.
//
//   offset  size  content
//   0       4     the magic ".SHE" (2E 53 48 45)
//   4       2     format version: 1
//   6       2     number of entries
//   8       ...   the entries, one after another:
//                   1 byte   key length, then the key (ASCII)
//                   2 bytes  value length, then the value (UTF-8)
//
// The data ends exactly after the last entry. Which keys a skin holds and what their values
// mean is the skin scheme's concern (skin_scheme.h); this layer only moves entries in and out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plakaru::skin {

inline constexpr std::string_view kMagic = ".SHE";
inline constexpr std::uint16_t kVersion = 1;

struct Entry {
    std::string key;
    std::string value;
    friend bool operator==(const Entry&, const Entry&) = default;
};
using Entries = std::vector<Entry>;

enum class FormatError { None, BadMagic, BadVersion, Truncated, TrailingBytes, TooLarge };

struct Decoded {
    FormatError error = FormatError::None;
    Entries entries;
};

// The skin data for these entries; TooLarge (and no data) when a key, a value or the number
// of entries does not fit its length field.
struct Encoded {
    FormatError error = FormatError::None;
    std::string data;
};

Encoded Encode(const Entries& entries);
Decoded Decode(std::string_view data);

}  // namespace plakaru::skin
