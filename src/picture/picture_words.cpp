#include "picture/picture_words.h"

#include <string>

#include "text/system_texts.h"

namespace plakaru::picture {

Text SpokenPicture(const PictureWords& words, PictureSize size) {
    Text lines;
    for (const Text& line : words.lines) {
        if (line.empty()) continue;
        if (!lines.empty()) lines += texts::kSpokenLineSeparator;
        lines += line;
    }
    Text spoken = words.title;
    if (!spoken.empty() && !lines.empty()) spoken += texts::kSpokenLinesHead;
    spoken += lines;
    if (!spoken.empty()) spoken += texts::kSpokenSeparator;
    return spoken + Text(std::to_string(size.width)) + texts::kSpokenTimes +
           Text(std::to_string(size.height)) + texts::kSpokenPixels;
}

std::optional<Text> DescribedPicture(const PictureWords& words, const Bytes& picture) {
    const std::optional<PictureSize> size = DeclaredPictureSize(picture);
    if (!size || !WithinDecodeLimits(*size)) return std::nullopt;
    return SpokenPicture(words, *size);
}

}  // namespace plakaru::picture
