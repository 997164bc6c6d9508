#include "backends/win32/pe_image.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace plakaru::win32::pe {
namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;     // "MZ"
constexpr std::uint32_t kNtSignature = 0x4550;  // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint16_t kFileRelocsStripped = 0x0001;
constexpr std::uint16_t kFileExecutable = 0x0002;
constexpr std::uint16_t kFileDll = 0x2000;

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kNtPointerOffset = 0x3C;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kExportDirectorySize = 40;
constexpr std::size_t kMaxSections = 96;  // the most the system loader accepts
// Far above any library this program carries; keeps a damaged size from reserving gigabytes.
constexpr std::uint32_t kMaxImageSize = 256u << 20;
constexpr std::size_t kMaxNameLength = 4096;

constexpr std::uint16_t kRelocationAbsolute = 0;  // padding
constexpr std::uint16_t kRelocationHighLow = 3;   // a 32-bit address
constexpr std::uint16_t kRelocationDir64 = 10;    // a 64-bit address

// Reads from a byte range with every access checked; an access that does not fit yields nothing.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    explicit Reader(std::string_view bytes)
        : bytes_(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) {}

    [[nodiscard]] bool Holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    template <typename T>
    [[nodiscard]] std::optional<T> Read(std::uint64_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!Holds(offset, sizeof(T))) return std::nullopt;
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    // A zero-terminated name that ends inside the range.
    [[nodiscard]] std::optional<std::string_view> Name(std::uint64_t offset) const {
        if (!Holds(offset, 1)) return std::nullopt;
        const auto* start = reinterpret_cast<const char*>(bytes_.data() + offset);
        const std::size_t room = std::min<std::size_t>(bytes_.size() - offset, kMaxNameLength);
        const void* end = std::memchr(start, 0, room);
        if (end == nullptr) return std::nullopt;
        return std::string_view(start, static_cast<const char*>(end) - start);
    }

private:
    std::span<const unsigned char> bytes_;
};

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The smallest size a used directory must have to hold its fixed part.
std::uint32_t MinimumDirectorySize(std::size_t index, bool wide) {
    switch (index) {
        case kExportDirectory:
            return kExportDirectorySize;
        case kImportDirectory:
            return kImportDescriptorSize;
        case kTlsDirectory:
            return wide ? 40 : 24;
        default:
            return 0;
    }
}

// Field offsets within the optional header that differ between PE32 and PE32+.
struct OptionalLayout {
    std::uint16_t magic;
    std::size_t imageBase;
    std::size_t directoryCount;
    std::size_t directories;
};
constexpr OptionalLayout kPe32Layout{kPe32Magic, 28, 92, 96};
constexpr OptionalLayout kPe32PlusLayout{kPe32PlusMagic, 24, 108, 112};

std::optional<std::vector<Section>> ReadSections(const Reader& file, std::uint64_t table, std::size_t count,
                                                 const Headers& headers, std::uint32_t sectionAlignment) {
    if (count == 0 || count > kMaxSections) return std::nullopt;
    if (!file.Holds(table, count * kSectionHeaderSize) ||
        table + count * kSectionHeaderSize > headers.headersSize)
        return std::nullopt;
    std::vector<Section> sections;
    std::uint64_t previousEnd = headers.headersSize;
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint64_t at = table + index * kSectionHeaderSize;
        const std::uint32_t virtualSize = *file.Read<std::uint32_t>(at + 8);
        Section section;
        section.address = *file.Read<std::uint32_t>(at + 12);
        const std::uint32_t rawSize = *file.Read<std::uint32_t>(at + 16);
        section.fileOffset = *file.Read<std::uint32_t>(at + 20);
        section.characteristics = *file.Read<std::uint32_t>(at + 36);
        section.memorySize = virtualSize != 0 ? virtualSize : rawSize;
        section.fileSize = std::min(rawSize, section.memorySize);
        if (rawSize != 0 && !file.Holds(section.fileOffset, rawSize)) return std::nullopt;
        // In order, page-aligned, after the headers and each other, and inside the image.
        if (section.address % sectionAlignment != 0 ||
            section.address < RoundUp(previousEnd, sectionAlignment))
            return std::nullopt;
        const std::uint64_t end = std::uint64_t{section.address} + section.memorySize;
        if (end > headers.imageSize) return std::nullopt;
        previousEnd = end;
        sections.push_back(section);
    }
    return sections;
}

}  // namespace

std::optional<Headers> ReadHeaders(std::string_view bytes, Machine machine) {
    const Reader file(bytes);
    if (file.Read<std::uint16_t>(0) != kDosMagic || !file.Holds(0, kDosHeaderSize)) return std::nullopt;
    const std::uint64_t nt = *file.Read<std::uint32_t>(kNtPointerOffset);
    if (file.Read<std::uint32_t>(nt) != kNtSignature) return std::nullopt;

    const std::uint64_t fileHeader = nt + 4;
    if (!file.Holds(fileHeader, kFileHeaderSize)) return std::nullopt;
    if (*file.Read<std::uint16_t>(fileHeader) != static_cast<std::uint16_t>(machine)) return std::nullopt;
    const std::size_t sectionCount = *file.Read<std::uint16_t>(fileHeader + 2);
    const std::uint16_t optionalSize = *file.Read<std::uint16_t>(fileHeader + 16);
    const std::uint16_t characteristics = *file.Read<std::uint16_t>(fileHeader + 18);
    if ((characteristics & kFileExecutable) == 0 || (characteristics & kFileDll) == 0) return std::nullopt;

    Headers headers;
    headers.wide = machine == Machine::Amd64;
    const OptionalLayout& layout = headers.wide ? kPe32PlusLayout : kPe32Layout;
    const std::uint64_t optional = fileHeader + kFileHeaderSize;
    if (optionalSize < layout.directories || !file.Holds(optional, optionalSize)) return std::nullopt;
    if (*file.Read<std::uint16_t>(optional) != layout.magic) return std::nullopt;

    headers.entryPoint = *file.Read<std::uint32_t>(optional + 16);
    headers.preferredBase = headers.wide ? *file.Read<std::uint64_t>(optional + layout.imageBase)
                                         : *file.Read<std::uint32_t>(optional + layout.imageBase);
    const std::uint32_t sectionAlignment = *file.Read<std::uint32_t>(optional + 32);
    const std::uint32_t fileAlignment = *file.Read<std::uint32_t>(optional + 36);
    headers.imageSize = *file.Read<std::uint32_t>(optional + 56);
    headers.headersSize = *file.Read<std::uint32_t>(optional + 60);
    if (!IsPowerOfTwo(sectionAlignment) || !IsPowerOfTwo(fileAlignment) || fileAlignment > sectionAlignment)
        return std::nullopt;
    if (headers.imageSize == 0 || headers.imageSize > kMaxImageSize || headers.headersSize == 0 ||
        headers.headersSize > headers.imageSize || !file.Holds(0, headers.headersSize))
        return std::nullopt;
    if (headers.entryPoint >= headers.imageSize) return std::nullopt;

    // Directories beyond the sixteen defined ones are ignored, as the system loader does.
    const std::uint32_t declared = *file.Read<std::uint32_t>(optional + layout.directoryCount);
    const std::size_t directoryCount = std::min<std::size_t>(declared, kDirectoryCount);
    if (optionalSize < layout.directories + std::uint64_t{declared} * 8) return std::nullopt;
    for (std::size_t index = 0; index < directoryCount; ++index) {
        DataDirectory& directory = headers.directories[index];
        directory.address = *file.Read<std::uint32_t>(optional + layout.directories + index * 8);
        directory.size = *file.Read<std::uint32_t>(optional + layout.directories + index * 8 + 4);
        constexpr std::size_t kCertificateDirectory = 4;  // a file offset, never mapped
        if (index == kCertificateDirectory || (directory.address == 0 && directory.size == 0)) continue;
        if (directory.address == 0 || directory.size < MinimumDirectorySize(index, headers.wide) ||
            std::uint64_t{directory.address} + directory.size > headers.imageSize)
            return std::nullopt;
    }
    headers.relocatable =
        (characteristics & kFileRelocsStripped) == 0 && headers.directories[kRelocationDirectory].size != 0;

    auto sections = ReadSections(file, optional + optionalSize, sectionCount, headers, sectionAlignment);
    if (!sections) return std::nullopt;
    headers.sections = std::move(*sections);
    return headers;
}

void MapSections(std::string_view file, const Headers& headers, std::span<unsigned char> image) {
    std::memcpy(image.data(), file.data(), headers.headersSize);
    for (const Section& section : headers.sections)
        std::memcpy(image.data() + section.address, file.data() + section.fileOffset, section.fileSize);
}

bool ApplyRelocations(std::span<unsigned char> image, const Headers& headers, std::uint64_t newBase) {
    const std::uint64_t delta = newBase - headers.preferredBase;  // wraps around as addresses do
    const DataDirectory table = headers.directories[kRelocationDirectory];
    const Reader reader{std::span<const unsigned char>(image)};
    if (!reader.Holds(table.address, table.size)) return false;
    const std::uint64_t end = std::uint64_t{table.address} + table.size;
    std::uint64_t block = table.address;
    // A block: the page's relative address, the block's size, then 16-bit entries (type, offset).
    while (end - block >= 8) {
        const std::uint32_t page = *reader.Read<std::uint32_t>(block);
        const std::uint32_t blockSize = *reader.Read<std::uint32_t>(block + 4);
        if (blockSize < 8 || blockSize > end - block) return false;
        for (std::uint64_t entry = block + 8; entry + 2 <= block + blockSize; entry += 2) {
            const std::uint16_t value = *reader.Read<std::uint16_t>(entry);
            const std::uint16_t type = value >> 12;
            const std::uint64_t target = std::uint64_t{page} + (value & 0x0FFF);
            if (type == kRelocationAbsolute) continue;
            if (type == kRelocationHighLow && reader.Holds(target, 4)) {
                const auto address = static_cast<std::uint32_t>(*reader.Read<std::uint32_t>(target) + delta);
                std::memcpy(image.data() + target, &address, sizeof address);
            } else if (type == kRelocationDir64 && headers.wide && reader.Holds(target, 8)) {
                const std::uint64_t address = *reader.Read<std::uint64_t>(target) + delta;
                std::memcpy(image.data() + target, &address, sizeof address);
            } else {
                return false;
            }
        }
        block += blockSize;
    }
    return true;
}

std::optional<std::vector<ImportedModule>> ReadImports(std::span<const unsigned char> image,
                                                       const Headers& headers) {
    const Reader reader(image);
    const DataDirectory table = headers.directories[kImportDirectory];
    const std::uint64_t thunkSize = headers.wide ? 8 : 4;
    const std::uint64_t ordinalFlag = headers.wide ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 31);
    std::vector<ImportedModule> modules;
    if (table.size == 0) return modules;
    // The table ends with an all-zero descriptor; every descriptor before it must lie inside.
    for (std::uint64_t at = table.address;; at += kImportDescriptorSize) {
        if (!reader.Holds(at, kImportDescriptorSize)) return std::nullopt;
        const std::uint32_t lookup = *reader.Read<std::uint32_t>(at);
        const std::uint32_t nameAddress = *reader.Read<std::uint32_t>(at + 12);
        const std::uint32_t slots = *reader.Read<std::uint32_t>(at + 16);
        if (nameAddress == 0 && slots == 0) break;
        const auto name = reader.Name(nameAddress);
        if (nameAddress == 0 || slots == 0 || !name || name->empty()) return std::nullopt;
        ImportedModule module{std::string(*name), {}};
        // The lookup table names the symbols; the slots receive their addresses. Old linkers
        // leave the lookup table out and name the symbols in the slots themselves.
        const std::uint64_t names = lookup != 0 ? lookup : slots;
        for (std::uint64_t index = 0;; ++index) {
            const std::uint64_t entryAt = names + index * thunkSize;
            const std::uint64_t slotAt = slots + index * thunkSize;
            if (!reader.Holds(entryAt, thunkSize) || !reader.Holds(slotAt, thunkSize)) return std::nullopt;
            const std::uint64_t entry =
                headers.wide ? *reader.Read<std::uint64_t>(entryAt) : *reader.Read<std::uint32_t>(entryAt);
            if (entry == 0) break;
            ImportedSymbol symbol;
            symbol.slot = static_cast<std::uint32_t>(slotAt);
            if ((entry & ordinalFlag) != 0) {
                if ((entry & ~ordinalFlag) > 0xFFFF) return std::nullopt;
                symbol.byOrdinal = true;
                symbol.ordinal = static_cast<std::uint16_t>(entry);
            } else {
                // A two-byte hint, then the name.
                const auto symbolName = entry <= 0xFFFFFFFF ? reader.Name(entry + 2) : std::nullopt;
                if (!symbolName || symbolName->empty()) return std::nullopt;
                symbol.name = std::string(*symbolName);
            }
            module.symbols.push_back(std::move(symbol));
        }
        modules.push_back(std::move(module));
    }
    return modules;
}

std::optional<std::vector<std::uint32_t>> ReadTlsCallbacks(std::span<const unsigned char> image,
                                                           const Headers& headers, std::uint64_t base) {
    const Reader reader(image);
    const DataDirectory table = headers.directories[kTlsDirectory];
    std::vector<std::uint32_t> callbacks;
    if (table.size == 0) return callbacks;
    const std::uint64_t pointerSize = headers.wide ? 8 : 4;
    auto pointerAt = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
        if (headers.wide) return reader.Read<std::uint64_t>(at);
        return reader.Read<std::uint32_t>(at);
    };
    // The fourth field holds the address of the callback list, which ends with a null pointer.
    const auto list = pointerAt(table.address + 3 * pointerSize);
    if (!list) return std::nullopt;
    if (*list == 0) return callbacks;
    if (*list - base >= headers.imageSize) return std::nullopt;
    for (std::uint64_t at = *list - base;; at += pointerSize) {
        const auto callback = pointerAt(at);
        if (!callback) return std::nullopt;
        if (*callback == 0) break;
        const std::uint64_t relative = *callback - base;
        if (relative >= headers.imageSize) return std::nullopt;
        callbacks.push_back(static_cast<std::uint32_t>(relative));
    }
    return callbacks;
}

bool UnwindTableFits(std::span<const unsigned char> image, const Headers& headers) {
    const Reader reader(image);
    const DataDirectory table = headers.directories[kExceptionDirectory];
    constexpr std::uint64_t kEntrySize = 12;  // begin, end and unwind data, each relative
    if (table.size % kEntrySize != 0 || !reader.Holds(table.address, table.size)) return false;
    for (std::uint64_t at = table.address; at < std::uint64_t{table.address} + table.size; at += kEntrySize) {
        const std::uint32_t begin = *reader.Read<std::uint32_t>(at);
        const std::uint32_t end = *reader.Read<std::uint32_t>(at + 4);
        const std::uint32_t unwind = *reader.Read<std::uint32_t>(at + 8);
        if (begin >= end || end > headers.imageSize || unwind >= headers.imageSize) return false;
    }
    return true;
}

std::optional<std::uint32_t> FindExport(std::span<const unsigned char> image, const Headers& headers,
                                        std::string_view name) {
    const Reader reader(image);
    const DataDirectory table = headers.directories[kExportDirectory];
    if (table.size == 0 || name.empty() || !reader.Holds(table.address, kExportDirectorySize))
        return std::nullopt;
    const std::uint32_t functionCount = *reader.Read<std::uint32_t>(table.address + 20);
    const std::uint32_t nameCount = *reader.Read<std::uint32_t>(table.address + 24);
    const std::uint32_t functions = *reader.Read<std::uint32_t>(table.address + 28);
    const std::uint32_t names = *reader.Read<std::uint32_t>(table.address + 32);
    const std::uint32_t ordinals = *reader.Read<std::uint32_t>(table.address + 36);
    if (!reader.Holds(functions, std::uint64_t{functionCount} * 4) ||
        !reader.Holds(names, std::uint64_t{nameCount} * 4) ||
        !reader.Holds(ordinals, std::uint64_t{nameCount} * 2))
        return std::nullopt;
    for (std::uint64_t index = 0; index < nameCount; ++index) {
        const auto exported = reader.Name(*reader.Read<std::uint32_t>(names + index * 4));
        if (!exported || *exported != name) continue;
        const std::uint16_t functionIndex = *reader.Read<std::uint16_t>(ordinals + index * 2);
        if (functionIndex >= functionCount) return std::nullopt;
        const std::uint32_t address =
            *reader.Read<std::uint32_t>(functions + std::uint64_t{functionIndex} * 4);
        const bool forwarder = address >= table.address && address - table.address < table.size;
        if (address == 0 || address >= headers.imageSize || forwarder) return std::nullopt;
        return address;
    }
    return std::nullopt;
}

}  // namespace plakaru::win32::pe
