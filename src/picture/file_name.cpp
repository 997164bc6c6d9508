#include "picture/file_name.h"

#include <cstddef>

namespace plakaru::picture {

namespace {

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
bool IsTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}
bool IsDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

// Bytes taken by the GBK (GB18030) character at `at`: two for a lead and a trail byte, four for
// lead, digit, lead, digit. Any other byte stands alone, so a separator or a control byte that
// follows a broken lead byte is still seen as itself (the file name conversion keeps it).
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(i < text.size() ? text[i] : '\0');
    };
    if (!IsLeadByte(byte(at))) return 1;
    if (IsTrailByte(byte(at + 1))) return 2;
    if (IsDigit(byte(at + 1)) && IsLeadByte(byte(at + 2)) && IsDigit(byte(at + 3))) return 4;
    return 1;
}

bool IsForbiddenSingleByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\';
}

}  // namespace

bool IsPlainFileName(const Text& name) {
    const std::string_view text = name.view();
    // ".." is refused anywhere, not only as a whole name: a title is data from the web site, and
    // a name that reads as a parent-folder step is refused rather than reasoned about.
    if (text.find("..") != std::string_view::npos) return false;
    // Walk by character: the second byte of a two-byte GBK character may be 0x5C, the byte of
    // "\", and that is no separator.
    for (std::size_t at = 0; at < text.size(); at += CharacterLength(text, at)) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!IsLeadByte(byte) && IsForbiddenSingleByte(byte)) return false;
    }
    return true;
}

}  // namespace plakaru::picture
