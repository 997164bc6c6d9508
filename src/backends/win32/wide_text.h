#pragma once
// GBK and UTF-8 texts and UTF-16 at the Windows boundary, through the GB18030 code page (54936), so
// nothing typed is lost whatever the system's own code page is.

#include <string>
#include <string_view>

namespace plakaru::platform::win32 {

inline constexpr unsigned kGb18030CodePage = 54936;

// GB18030 bytes to UTF-16. Each byte that starts no valid character becomes U+FFFD.
std::wstring GbkToWide(std::string_view gbk);

// UTF-16 to GB18030 bytes. An unpaired surrogate becomes '?'.
std::string WideToGbk(std::wstring_view wide);

// UTF-8 (our sources, the command line's texts) to UTF-16 and back; a byte that starts no valid
// character becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace plakaru::platform::win32
