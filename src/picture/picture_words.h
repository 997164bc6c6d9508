#pragma once
// The words that travel with a picture: the title of its template and the lines it shows, as
// assistive technology says them and as the picture's file is named when it leaves the program.

#include <array>
#include <optional>

#include "picture/picture_header.h"
#include "text/text.h"

namespace plakaru::picture {

// The four lines written into a generator page, in the order of its fields text1..text4.
using PictureLines = std::array<Text, 4>;

struct PictureWords {
    Text title;          // the template's title cell ("【…】"); empty when none was chosen
    PictureLines lines;  // the lines the picture shows; empty lines when they are not known
};

// What a picture says: "【title】：line / line，396×515 像素", the non-empty lines in order.
// Without lines the title stands alone ("【title】，396×515 像素"); without a title the lines
// lead ("line / line，396×515 像素"); with neither, only the size.
[[nodiscard]] Text SpokenPicture(const PictureWords& words, PictureSize size);

// The description of a picture's bytes: SpokenPicture with the size the bytes declare; none
// when the bytes are no picture a box would show.
[[nodiscard]] std::optional<Text> DescribedPicture(const PictureWords& words, const Bytes& picture);

}  // namespace plakaru::picture
