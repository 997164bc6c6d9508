#pragma once
// Reads a Windows DLL image (PE32 or PE32+) and walks its tables for the loader that maps it from
// memory. Every header, offset and length is checked against the file image or the mapped image
// before it is used, so a damaged or cut-off image is refused instead of read out of bounds.
// Nothing here calls the system: the loader allocates, resolves imports and runs the code.
//
// Plain C++ on purpose: the checks read the image byte by byte (little-endian, as every image
// of both machine types is), so they build and can be exercised on any host.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plakaru::win32::pe {

enum class Machine : std::uint16_t { I386 = 0x014c, Amd64 = 0x8664 };

// The machine type of images this process can run: i386 in the 32-bit build, AMD64 in the 64-bit.
inline constexpr Machine kOwnMachine = sizeof(void*) == 8 ? Machine::Amd64 : Machine::I386;

// Indexes of the data directories the loader uses.
enum Directory : std::size_t {
    kExportDirectory = 0,
    kImportDirectory = 1,
    kExceptionDirectory = 3,  // the unwind table of 64-bit code
    kRelocationDirectory = 5,
    kTlsDirectory = 9,
    kDirectoryCount = 16,
};

// Section characteristics the loader turns into page protection.
inline constexpr std::uint32_t kSectionExecute = 0x20000000;
inline constexpr std::uint32_t kSectionRead = 0x40000000;
inline constexpr std::uint32_t kSectionWrite = 0x80000000;

struct Section {
    std::uint32_t address = 0;     // relative to the image's base
    std::uint32_t memorySize = 0;  // bytes the section spans in memory
    std::uint32_t fileOffset = 0;  // where its bytes lie in the file image
    std::uint32_t fileSize = 0;    // bytes copied from there; the rest of memorySize is zero
    std::uint32_t characteristics = 0;
};

struct DataDirectory {
    std::uint32_t address = 0;  // relative to the image's base; 0 when absent
    std::uint32_t size = 0;
};

struct Headers {
    bool wide = false;  // PE32+ (64-bit pointers)
    std::uint64_t preferredBase = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t headersSize = 0;
    std::uint32_t entryPoint = 0;  // relative; 0 when the image has none
    bool relocatable = false;      // carries base relocations, so it may be mapped anywhere
    std::array<DataDirectory, kDirectoryCount> directories{};
    std::vector<Section> sections;
};

// The headers of a DLL image for `machine` exactly as it lies in a file, or nothing when any
// header or the section table is damaged, does not fit the buffer, or describes another machine:
// the DOS header and its pointer to the NT headers, the NT signature, a DLL of `machine` with the
// matching optional header, sane alignments and sizes, every section inside both the buffer and
// the image, sections in order without overlap, every data directory inside the image.
std::optional<Headers> ReadHeaders(std::string_view file, Machine machine);

// Copies the headers and sections of `file` into `image` (headers.imageSize zeroed bytes).
void MapSections(std::string_view file, const Headers& headers, std::span<unsigned char> image);

// Adds the difference between `newBase` and the preferred base to every address the relocation
// table names. False when a block or an entry lies outside the table or the image, or has a type
// this machine does not use; the image is then partly changed and must be discarded.
bool ApplyRelocations(std::span<unsigned char> image, const Headers& headers, std::uint64_t newBase);

struct ImportedSymbol {
    std::uint32_t slot = 0;  // relative address of the pointer the loader fills in
    bool byOrdinal = false;
    std::uint16_t ordinal = 0;
    std::string name;  // when not by ordinal
};

struct ImportedModule {
    std::string name;
    std::vector<ImportedSymbol> symbols;
};

// The import table of a mapped image; nothing when a descriptor, name or thunk lies outside it.
std::optional<std::vector<ImportedModule>> ReadImports(std::span<const unsigned char> image,
                                                       const Headers& headers);

// Relative addresses of the TLS callbacks of a mapped, relocated image at `base`, in order;
// nothing when the TLS directory or a callback lies outside the image.
std::optional<std::vector<std::uint32_t>> ReadTlsCallbacks(std::span<const unsigned char> image,
                                                           const Headers& headers, std::uint64_t base);

// True when every entry of the 64-bit unwind table (begin, end, unwind data) lies inside the
// mapped image; the system's exception dispatcher reads the table once it is registered.
bool UnwindTableFits(std::span<const unsigned char> image, const Headers& headers);

// The relative address of the export `name` of a mapped image; nothing when the image does not
// export it, its export table is damaged, or the export forwards to another library (a forwarder
// names code in a library this image does not carry; it is refused rather than loaded from disk).
std::optional<std::uint32_t> FindExport(std::span<const unsigned char> image, const Headers& headers,
                                        std::string_view name);

}  // namespace plakaru::win32::pe
