// The module loader's image check, on any image bytes.
// An image it accepts has its header, program headers and segments inside the bytes.

#include <elf.h>
#include <link.h>

#include <cstring>

#include "fuzz_support.h"
#include "backends/posix/elf_image.h"

using namespace plakaru;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image = fuzz::AsView(data, size);
    if (!platform::IsCompleteElfImage(image)) return 0;

    ElfW(Ehdr) header{};
    FUZZ_CHECK(size >= sizeof header);
    std::memcpy(&header, data, sizeof header);
    FUZZ_CHECK(header.e_type == ET_DYN);
    // Computed in 128 bits, so no wrap-around can make a far-off segment look inside.
    const auto end = [](unsigned __int128 offset, unsigned __int128 length) { return offset + length; };
    FUZZ_CHECK(end(header.e_phoff, static_cast<unsigned __int128>(header.e_phnum) * sizeof(ElfW(Phdr))) <= size);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        FUZZ_CHECK(end(segment.p_offset, segment.p_filesz) <= size);
    }
    return 0;
}
