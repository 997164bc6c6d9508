// The catalogue split's text routines, TextBefore and TextBetween, on any page text and markers.
// Input: source, left marker, right marker, separated by zero bytes (the left marker is also
// TextBefore's marker).

#include "catalogue/text_routines.h"
#include "fuzz_support.h"

using namespace plakaru;

namespace {

// True when `part` stands in `source` at some place where `left` (letter case ignored) ends
// right before it and `right` (letter case ignored) begins right after it. This holds whichever
// occurrence the routine picks, and whether or not it folds the case of double-byte characters.
bool StandsBetween(std::string_view source, std::string_view part, std::string_view left,
                   std::string_view right) {
    for (std::size_t at = source.find(part); at != std::string_view::npos; at = source.find(part, at + 1)) {
        const std::size_t end = at + part.size();
        if (at >= left.size() && fuzz::SameIgnoringAsciiCase(source.substr(at - left.size(), left.size()), left) &&
            source.size() - end >= right.size() && fuzz::SameIgnoringAsciiCase(source.substr(end, right.size()), right))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = fuzz::Fields(fuzz::AsView(data, size), 3);
    const Text source(fields[0]);
    const Text left(fields[1]);
    const Text right(fields[2]);

    // TextBefore: the source up to an occurrence of the marker, which stands right after it. The
    // search goes by character, so a byte-wise occurrence that straddles two characters is skipped
    // and the one found need not be the first byte-wise one; none can come earlier than it.
    const Text before = catalogue::TextBefore(source, left);
    if (!before.empty()) {
        FUZZ_CHECK(source.view().starts_with(before.view()));
        FUZZ_CHECK(source.view().substr(before.size()).starts_with(left.view()));
        FUZZ_CHECK(source.view().find(left.view()) <= before.size());
    }

    // TextBetween: a piece of the source enclosed by the two markers.
    const Text between = catalogue::TextBetween(source, left, right);
    FUZZ_CHECK(between.size() <= source.size());
    if (!between.empty()) FUZZ_CHECK(StandsBetween(source.view(), between.view(), left.view(), right.view()));
    return 0;
}
