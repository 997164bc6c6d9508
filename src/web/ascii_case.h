#pragma once
// Letter-case helpers for GBK texts. Only ASCII letters have a case; the two bytes of a
// double-byte character are never changed or folded, so a trail byte in the range of ASCII
// letters keeps its value.

#include <string>
#include <string_view>

namespace plakaru::web {

// Byte-wise equality with ASCII letter case ignored.
[[nodiscard]] bool EqualsIgnoringCase(std::string_view left, std::string_view right);
[[nodiscard]] bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Position of the first occurrence of `part` in `text` at or after `from`, byte by byte with
// ASCII letter case ignored; npos when there is none.
[[nodiscard]] std::size_t FindIgnoringCase(std::string_view text, std::string_view part,
                                           std::size_t from = 0);
// A plain substring search anywhere in the text, ASCII letter case ignored.
[[nodiscard]] bool ContainsIgnoringCase(std::string_view text, std::string_view part);
// ASCII letters to lower case; double-byte GBK characters stay as they are.
[[nodiscard]] std::string LowerCaseGbk(std::string_view text);

}  // namespace plakaru::web
