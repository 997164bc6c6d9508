/*
 * Answers questions about a raw header block by scanning it afresh on each call, with no parsed
 * state kept between them. The status comes from the first line alone; the length and redirect
 * answers ask for that status first and then walk the header lines with a callback that can stop
 * the walk. The views in use point into the caller's block, and malformed input ends in 0, no
 * value, false or kUnreadableLength.
 */
#include "web/response_head.h"

#include "web/ascii_case.h"

namespace plakaru::web {
namespace {

// Eighteen nines fit in 64 bits, so LengthElement needs no overflow check and its arithmetic can
// never reach kUnreadableLength.
constexpr std::size_t kMostSignificantDigits = 18;

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view StatusLine(std::string_view block) {
    return block.substr(0, block.find("\r\n"));
}

// Calls `take(name, value)` for every header line after the status line, the value without the
// blanks around it; stops early when `take` returns false.
template <typename Take>
void ForEachHeader(std::string_view block, Take take) {
    std::size_t at = block.find("\r\n");
    // `at` is the line break before the next header, so a block without one has no headers, and a
    // break at the very end has nothing after it.
    while (at != std::string_view::npos && at + 2 < block.size()) {
        const std::size_t next = block.find("\r\n", at + 2);
        const std::string_view line =
            block.substr(at + 2, next == std::string_view::npos ? next : next - at - 2);
        at = next;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (!take(line.substr(0, colon), TrimBlanks(line.substr(colon + 1)))) return;
    }
}

// One element of a Content-Length value: its number, kUnreadableLength when it is no plain
// decimal number or has more significant digits than any size limit needs.
std::uint64_t LengthElement(std::string_view digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return kUnreadableLength;
    }
    const std::size_t significant = digits.find_first_not_of('0');
    if (significant == std::string_view::npos) return 0;
    digits.remove_prefix(significant);
    if (digits.size() > kMostSignificantDigits) return kUnreadableLength;
    std::uint64_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

}  // namespace

int ResponseStatus(std::string_view headerBlock) {
    const std::string_view line = StatusLine(headerBlock);
    const std::size_t space = line.find(' ');
    // The blank and three digits must fit: "HTTP/1.1 200" has the blank at 8 and a size of 12,
    // just enough.
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    int status = 0;
    for (const char c : line.substr(space + 1, 3)) {
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

std::optional<std::uint64_t> AnnouncedLength(std::string_view headerBlock) {
    const int status = ResponseStatus(headerBlock);
    if ((status >= 100 && status < 200) || status == 204 || status == 304) return std::nullopt;
    bool framedOtherwise = false;
    std::optional<std::uint64_t> length;
    ForEachHeader(headerBlock, [&](std::string_view name, std::string_view value) {
        if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
            // This wins over a Content-Length met earlier, because the flag is tested before
            // `length` is returned.
            framedOtherwise = true;
            return false;
        }
        if (!EqualsIgnoringCase(name, "Content-Length")) return true;
        for (;;) {
            const std::size_t comma = value.find(',');
            // A trailing comma, as in "10,", leaves an empty last element, which makes the whole
            // value unreadable.
            const std::uint64_t element = LengthElement(TrimBlanks(value.substr(0, comma)));
            // A mismatch sticks: "10, 12, 12" gives 10, then kUnreadableLength, and the last 12
            // differs from that again.
            length = length && *length != element ? kUnreadableLength : element;
            if (comma == std::string_view::npos) return true;
            value.remove_prefix(comma + 1);
        }
    });
    if (framedOtherwise) return std::nullopt;
    return length;
}

bool IsRedirect(std::string_view headerBlock) {
    const int status = ResponseStatus(headerBlock);
    if (status < 300 || status > 399) return false;
    bool located = false;
    ForEachHeader(headerBlock, [&](std::string_view name, std::string_view value) {
        // Set anew for each line, so the walk must stop at the first match or a later header would
        // reset it to false.
        located = EqualsIgnoringCase(name, "Location") && !value.empty();
        return !located;
    });
    return located;
}

}  // namespace plakaru::web
