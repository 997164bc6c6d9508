#include "backends/posix/elf_image.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace plakaru::platform {
namespace {

constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

bool Within(std::string_view image, std::uint64_t offset, std::uint64_t length) {
    return offset <= image.size() && length <= image.size() - offset;
}

}  // namespace

bool IsCompleteElfImage(std::string_view image) {
    ElfW(Ehdr) header{};
    if (image.size() < sizeof header) return false;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kOwnClass)
        return false;
    if (header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) return false;
    if (!Within(image, header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)))) return false;
    for (std::size_t index = 0; index < header.e_phnum; ++index) {
        ElfW(Phdr) segment{};
        std::memcpy(&segment, image.data() + header.e_phoff + index * sizeof segment, sizeof segment);
        if (!Within(image, segment.p_offset, segment.p_filesz)) return false;
    }
    return true;
}

}  // namespace plakaru::platform
