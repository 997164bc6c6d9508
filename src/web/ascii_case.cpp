#include "web/ascii_case.h"

#include <algorithm>

namespace plakaru::web {
namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(char left, char right) {
    return FoldAscii(left) == FoldAscii(right);
}

// A GBK lead byte: the byte after it belongs to the same character.
bool IsLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}
bool IsTrailByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when `part` stands in `text` at `at`, which is the start of a character, and ends where a
// character ends. Only bytes that are single-byte characters of the text have their case folded.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view part, bool ignoreCase) {
    if (text.size() - at < part.size()) return false;
    std::size_t i = 0;
    while (i < part.size()) {
        const std::size_t length = GbkCharacterLength(text, at + i);
        if (i + length > part.size()) return false;  // the match would end inside a character
        if (length == 1 && ignoreCase) {
            if (!SameIgnoringCase(text[at + i], part[i])) return false;
        } else if (text.substr(at + i, length) != part.substr(i, length)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::size_t FindByCharacter(std::string_view text, std::string_view part, std::size_t from, bool ignoreCase) {
    if (from > text.size()) return std::string_view::npos;
    // The characters are counted from the start of the text: only there is a boundary known.
    std::size_t at = 0;
    while (at < from) at += GbkCharacterLength(text, at);
    for (; at <= text.size(); at += GbkCharacterLength(text, at)) {
        if (MatchesAt(text, at, part, ignoreCase)) return at;
        if (at == text.size()) break;
    }
    return std::string_view::npos;
}

}  // namespace

std::size_t GbkCharacterLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto byte = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    if (!IsLeadByte(byte(at))) return 1;
    if (IsTrailByte(byte(at + 1))) return 2;
    if (IsDigit(byte(at + 1)) && IsLeadByte(byte(at + 2)) && IsDigit(byte(at + 3))) return 4;
    return 1;
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), SameIgnoringCase);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::size_t FindCharacters(std::string_view text, std::string_view part, std::size_t from) {
    return FindByCharacter(text, part, from, false);
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view part, std::size_t from) {
    return FindByCharacter(text, part, from, true);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return FindIgnoringCase(text, part) != std::string_view::npos;
}

std::string LowerCaseGbk(std::string_view text) {
    std::string lower(text);
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (IsLeadByte(lower[i])) {
            ++i;  // skip the trail byte too
        } else {
            lower[i] = FoldAscii(lower[i]);
        }
    }
    return lower;
}

}  // namespace plakaru::web
