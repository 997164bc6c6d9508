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

}  // namespace

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), SameIgnoringCase);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view part, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    const std::string_view rest = text.substr(from);
    const std::string_view::const_iterator found =
        std::search(rest.begin(), rest.end(), part.begin(), part.end(), SameIgnoringCase);
    if (found == rest.end() && !part.empty()) return std::string_view::npos;
    return from + static_cast<std::size_t>(found - rest.begin());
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
