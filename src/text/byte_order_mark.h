#pragma once
// A UTF-8 file written by a Windows editor often starts with a byte order mark; every reader of
// a user's UTF-8 file (the settings file, a batch file) skips it the same way.

#include <string_view>

namespace plakaru {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes without a leading UTF-8 byte order mark, when they start with one.
[[nodiscard]] constexpr std::string_view WithoutByteOrderMark(std::string_view utf8) {
    if (utf8.starts_with(kUtf8ByteOrderMark)) utf8.remove_prefix(kUtf8ByteOrderMark.size());
    return utf8;
}

}  // namespace plakaru
