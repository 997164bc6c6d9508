#include "serve/picture_address.h"

#include <cstdint>
#include <vector>

namespace plakaru::serve {

namespace {

std::optional<int> HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view segment) {
    std::string decoded;
    decoded.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            decoded += segment[i];
            continue;
        }
        if (i + 2 >= segment.size()) return std::nullopt;
        const std::optional<int> high = HexValue(segment[i + 1]);
        const std::optional<int> low = HexValue(segment[i + 2]);
        if (!high || !low) return std::nullopt;
        decoded += static_cast<char>(*high * 16 + *low);
        i += 2;
    }
    return decoded;
}

// The code points of well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF), or none.
std::optional<std::vector<std::uint32_t>> CodePoints(std::string_view text) {
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        std::uint32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        points.push_back(point);
        i += length;
    }
    return points;
}

bool IsControl(std::uint32_t point) {
    return point < 0x20 || (point >= 0x7F && point < 0xA0);
}

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::optional<RequestFault> CheckLine(std::string_view line) {
    const auto points = CodePoints(line);
    if (!points) return RequestFault{400, "a line is not UTF-8"};
    std::size_t units = 0;
    for (const std::uint32_t point : *points) {
        if (IsControl(point)) return RequestFault{400, "a line holds a control character"};
        units += point >= 0x10000 ? 2 : 1;
    }
    if (units > kMaxLineUnits)
        return RequestFault{422, "a line is longer than the " + std::to_string(kMaxLineUnits) +
                                     " UTF-16 code units the page's field takes"};
    return std::nullopt;
}

std::optional<int> TemplateNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1) return std::nullopt;
    return number;
}

std::variant<PictureRequest, RequestFault> ParsePicturePath(std::string_view afterPrefix) {
    if (!afterPrefix.starts_with('/')) return RequestFault{404, "no such address"};
    std::vector<std::string_view> segments;
    for (std::size_t start = 1;;) {
        const std::size_t slash = afterPrefix.find('/', start);
        segments.push_back(
            afterPrefix.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    PictureRequest request;
    const std::optional<int> number = TemplateNumber(segments.front());
    if (!number) return RequestFault{404, "no template " + std::string(segments.front().substr(0, 32))};
    request.templateId = *number;
    if (segments.size() - 1 > kLineCount) return RequestFault{400, "more than four lines"};
    for (std::size_t i = 1; i < segments.size(); ++i) {
        std::optional<std::string> line = PercentDecode(segments[i]);
        if (!line) return RequestFault{400, "a line holds a broken percent-escape"};
        if (auto fault = CheckLine(*line)) return *fault;
        request.lines[i - 1] = std::move(*line);
    }
    return request;
}

std::string PicturePath(const PictureRequest& request) {
    std::size_t used = kLineCount;
    while (used > 0 && request.lines[used - 1].empty()) --used;
    std::string path = std::string(kPicturesPrefix) + "/" + std::to_string(request.templateId);
    constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < used; ++i) {
        path += '/';
        for (const char c : request.lines[i]) {
            if (IsUnreserved(c)) {
                path += c;
                continue;
            }
            const auto byte = static_cast<unsigned char>(c);
            path += '%';
            path += kHex[byte >> 4];
            path += kHex[byte & 0x0F];
        }
    }
    return path;
}

}  // namespace plakaru::serve
