#pragma once
// Conversion between the program's GBK texts and Unicode (UTF-8) at the backend boundary;
// each platform builds its own implementation (Linux: iconv, Windows: code page 54936).
// It uses GB18030, the superset of GBK, so every character a user can type survives the
// round trip; texts made only of GBK characters give exactly their GBK bytes.

#include <string>
#include <string_view>

namespace plakaru::platform {

// Unicode to GB18030 bytes. Invalid UTF-8 sequences are replaced by '?', and so are the 24
// private-use characters the C library's GB18030 table has no bytes for (U+E78D..U+E796 and
// fourteen between U+E816 and U+E864, whose glyphs GB18030 now gives standard code points).
std::string Utf8ToGbk(std::string_view utf8);

// GB18030 bytes to UTF-8. Bytes that are not valid GB18030 become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace plakaru::platform
