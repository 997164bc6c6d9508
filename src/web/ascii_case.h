#pragma once
// Character and letter-case helpers for GBK texts. Only ASCII letters have a case; the bytes of a
// multi-byte character are never changed or folded, so a trail byte in the range of ASCII
// letters keeps its value. Searches go by character: a match starts and ends where characters
// of the text start and end, never inside a double-byte character.

#include <string>
#include <string_view>

namespace plakaru::web {

// Bytes taken by the GBK (GB18030) character at `at`: two for a lead and a trail byte, four for
// lead, digit, lead, digit. Any other byte, also a lead byte without a valid follower, stands
// alone. 0 at or past the end.
[[nodiscard]] std::size_t GbkCharacterLength(std::string_view text, std::size_t at);

// Byte-wise equality with ASCII letter case ignored.
[[nodiscard]] bool EqualsIgnoringCase(std::string_view left, std::string_view right);
[[nodiscard]] bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Position of the first occurrence of `part` in `text` at or after `from`, by character, case
// sensitive; npos when there is none.
[[nodiscard]] std::size_t FindCharacters(std::string_view text, std::string_view part, std::size_t from = 0);
// The same with the case of single-byte ASCII letters ignored.
[[nodiscard]] std::size_t FindIgnoringCase(std::string_view text, std::string_view part,
                                           std::size_t from = 0);
// A plain substring search anywhere in the text, ASCII letter case ignored.
[[nodiscard]] bool ContainsIgnoringCase(std::string_view text, std::string_view part);
// ASCII letters to lower case; double-byte GBK characters stay as they are.
[[nodiscard]] std::string LowerCaseGbk(std::string_view text);

}  // namespace plakaru::web
