#include "picture/file_name.h"

#include <cstddef>

#include "web/ascii_case.h"

namespace plakaru::picture {

namespace {

bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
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
    // "\", and that is no separator. A lead byte without a valid follower stands alone, so a
    // separator or a control byte after it is still seen as itself (the file name conversion
    // keeps it).
    for (std::size_t at = 0; at < text.size(); at += web::GbkCharacterLength(text, at)) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!IsLeadByte(byte) && IsForbiddenSingleByte(byte)) return false;
    }
    return true;
}

}  // namespace plakaru::picture
