#include "catalogue/text_routines.h"

#include <algorithm>
#include <string_view>

namespace plakaru::catalogue {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of the first occurrence of `needle` in `haystack` at or after `from`, byte by byte,
// with the ASCII letters A-Z taken as a-z.
std::size_t FindIgnoringAsciiCase(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from > haystack.size()) return std::string_view::npos;
    const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(),
                                needle.begin(), needle.end(),
                                [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    return it == haystack.end() && !needle.empty() ? std::string_view::npos
                                                   : static_cast<std::size_t>(it - haystack.begin());
}

}  // namespace

Text TextBefore(const Text& source, const Text& marker) {
    const std::size_t at = source.view().find(marker.view());
    if (at == std::string_view::npos) return {};
    return Text(source.view().substr(0, at));
}

Text TextBetween(const Text& source, const Text& left, const Text& right) {
    const std::string_view text = source.view();
    const std::size_t leftAt = FindIgnoringAsciiCase(text, left.view(), 0);
    if (leftAt == std::string_view::npos) return {};
    const std::size_t start = leftAt + left.size();
    const std::size_t rightAt = FindIgnoringAsciiCase(text, right.view(), start);
    if (rightAt == std::string_view::npos) return {};
    return Text(text.substr(start, rightAt - start));
}

}  // namespace plakaru::catalogue
