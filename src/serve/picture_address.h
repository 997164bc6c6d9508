#pragma once
// The picture service's addresses: "/pictures/ID/LINE1/LINE2/LINE3/LINE4", each line a
// percent-encoded UTF-8 path segment, and the checks every line passes, whether it came in an
// address or in a posted JSON body.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace plakaru::serve {

inline constexpr std::string_view kPicturesPrefix = "/pictures";
inline constexpr std::size_t kLineCount = 4;
// A request target longer than this is refused with 414: four lines at the longest, each
// character percent-encoded in four UTF-8 bytes, fit well within it.
inline constexpr std::size_t kMaxTargetBytes = 4096;
// The generator page's fields take 64 UTF-16 code units each (its script clips longer lines, so
// the picture would show other words than asked): a longer line is refused with 422.
inline constexpr std::size_t kMaxLineUnits = 64;

struct PictureRequest {
    int templateId = 0;                         // the catalogue's row number, from 1
    std::array<std::string, kLineCount> lines;  // UTF-8
    friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};

// Why a request is refused: the HTTP status and a short English reason.
struct RequestFault {
    int status = 400;
    std::string reason;
    friend bool operator==(const RequestFault&, const RequestFault&) = default;
};

// The path after "/pictures" ("/ID", "/ID/LINE1", ... ): fewer lines than four are empty lines.
// An ID that is no number names no template (404); more than four lines, a broken
// percent-escape, a line that is no UTF-8 or holds a control character are 400; a line past the
// field's length is 422.
[[nodiscard]] std::variant<PictureRequest, RequestFault> ParsePicturePath(std::string_view afterPrefix);

// The checks of one line (UTF-8): none when it may be written into the page.
[[nodiscard]] std::optional<RequestFault> CheckLine(std::string_view line);

// The template's number as written in an address ("1" to "999999999"), or none.
[[nodiscard]] std::optional<int> TemplateNumber(std::string_view text);

// The GET address of the picture: every byte outside the unreserved characters percent-encoded,
// empty lines at the end left out.
[[nodiscard]] std::string PicturePath(const PictureRequest& request);

}  // namespace plakaru::serve
