#include "picture/file_name.h"

#include <cstddef>

namespace plakaru::picture {

namespace {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// Bytes taken by the GBK (GB18030) character at `at`: a lead byte starts a two-byte character,
// or a four-byte one when a digit follows it.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!IsLeadByte(byte) || at + 1 >= text.size()) return 1;
    return IsDigit(static_cast<unsigned char>(text[at + 1])) ? 4 : 2;
}

bool IsForbiddenSingleByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\';
}

}  // namespace

bool IsPlainFileName(const Text& name) {
    const std::string_view text = name.view();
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
