#include "backends/win32/memory_module_loader.h"

#include <windows.h>

#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "backends/win32/pe_image.h"

namespace plakaru::platform {
namespace {

namespace pe = win32::pe;

struct VirtualMemoryRelease {
    void operator()(void* address) const { ::VirtualFree(address, 0, MEM_RELEASE); }
};
using VirtualMemory = std::unique_ptr<void, VirtualMemoryRelease>;

struct LibraryRelease {
    void operator()(HMODULE library) const { ::FreeLibrary(library); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryRelease>;

// Registers a 64-bit image's unwind table with the system, so that exceptions raised in its code
// can be dispatched and unwound; 32-bit code unwinds without one.
class UnwindTableRegistration {
public:
    UnwindTableRegistration() = default;
    UnwindTableRegistration(const UnwindTableRegistration&) = delete;
    UnwindTableRegistration& operator=(const UnwindTableRegistration&) = delete;
    ~UnwindTableRegistration() {
#if defined(_WIN64)
        if (table_ != nullptr) ::RtlDeleteFunctionTable(table_);
#endif
    }

    bool Register([[maybe_unused]] unsigned char* base, [[maybe_unused]] const pe::DataDirectory& directory) {
#if defined(_WIN64)
        if (directory.size == 0) return true;
        auto* table = reinterpret_cast<PRUNTIME_FUNCTION>(base + directory.address);
        if (!::RtlAddFunctionTable(table, directory.size / sizeof(RUNTIME_FUNCTION),
                                   reinterpret_cast<DWORD64>(base)))
            return false;
        table_ = table;
#endif
        return true;
    }

private:
#if defined(_WIN64)
    PRUNTIME_FUNCTION table_ = nullptr;
#endif
};

using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

DWORD PageProtection(std::uint32_t characteristics) {
    const bool execute = (characteristics & pe::kSectionExecute) != 0;
    const bool read = (characteristics & pe::kSectionRead) != 0;
    const bool write = (characteristics & pe::kSectionWrite) != 0;
    if (execute) return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (write) return PAGE_READWRITE;
    return read ? PAGE_READONLY : PAGE_NOACCESS;
}

std::size_t PageSize() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

}  // namespace

// One library mapped from memory. Members are released in reverse order: the unwind table, the
// imported libraries, then the memory itself, after the library has been told it is detached.
class MemoryModuleLoader::LoadedImage {
public:
    // The library started, or null (with everything released) when any step fails.
    static std::unique_ptr<LoadedImage> Load(std::string_view file);

    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;
    ~LoadedImage() {
        if (attached_) Notify(DLL_PROCESS_DETACH);
    }

    [[nodiscard]] std::uintptr_t Export(std::string_view name) const {
        const auto address = pe::FindExport(Image(), headers_, name);
        return address ? Base() + *address : 0;
    }

private:
    LoadedImage(pe::Headers headers, VirtualMemory memory)
        : headers_(std::move(headers)), memory_(std::move(memory)) {}

    [[nodiscard]] unsigned char* BasePointer() const { return static_cast<unsigned char*>(memory_.get()); }
    [[nodiscard]] std::uintptr_t Base() const { return reinterpret_cast<std::uintptr_t>(memory_.get()); }
    [[nodiscard]] std::span<unsigned char> Image() const { return {BasePointer(), headers_.imageSize}; }

    bool LinkImports();
    bool Protect();
    bool Start();
    BOOL Notify(DWORD reason);

    pe::Headers headers_;
    VirtualMemory memory_;
    std::vector<Library> imports_;
    UnwindTableRegistration unwindTable_;
    std::vector<std::uint32_t> tlsCallbacks_;
    bool attached_ = false;
};

std::unique_ptr<MemoryModuleLoader::LoadedImage> MemoryModuleLoader::LoadedImage::Load(
    std::string_view file) {
    auto headers = pe::ReadHeaders(file, pe::kOwnMachine);
    if (!headers) return nullptr;
    // An image with relocations goes wherever the system has room; one without can only run at
    // the address it was linked for.
    void* wanted = headers->relocatable
                       ? nullptr
                       : reinterpret_cast<void*>(static_cast<std::uintptr_t>(headers->preferredBase));
    VirtualMemory memory(
        ::VirtualAlloc(wanted, headers->imageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!memory) return nullptr;
    std::unique_ptr<LoadedImage> image(new LoadedImage(std::move(*headers), std::move(memory)));
    const pe::Headers& layout = image->headers_;

    pe::MapSections(file, layout, image->Image());
    if (image->Base() != layout.preferredBase && !pe::ApplyRelocations(image->Image(), layout, image->Base()))
        return nullptr;
    auto callbacks = pe::ReadTlsCallbacks(image->Image(), layout, image->Base());
    if (!callbacks || !pe::UnwindTableFits(image->Image(), layout)) return nullptr;
    image->tlsCallbacks_ = std::move(*callbacks);
    if (!image->LinkImports() || !image->Protect()) return nullptr;
    if (!image->unwindTable_.Register(image->BasePointer(), layout.directories[pe::kExceptionDirectory]))
        return nullptr;
    if (!image->Start()) return nullptr;
    return image;
}

bool MemoryModuleLoader::LoadedImage::LinkImports() {
    const auto modules = pe::ReadImports(Image(), headers_);
    if (!modules) return false;
    for (const pe::ImportedModule& module : *modules) {
        Library library(::LoadLibraryA(module.name.c_str()));
        if (!library) return false;
        for (const pe::ImportedSymbol& symbol : module.symbols) {
            const char* which = symbol.byOrdinal ? MAKEINTRESOURCEA(symbol.ordinal) : symbol.name.c_str();
            const auto address = reinterpret_cast<std::uintptr_t>(::GetProcAddress(library.get(), which));
            if (address == 0) return false;
            std::memcpy(BasePointer() + symbol.slot, &address, sizeof address);
        }
        imports_.push_back(std::move(library));
    }
    return true;
}

// Each page gets the access its sections ask for; a page shared by several sections (possible
// when sections are aligned more finely than pages) gets all of theirs. The headers are read-only.
bool MemoryModuleLoader::LoadedImage::Protect() {
    const std::size_t pageSize = PageSize();
    const std::size_t pageCount = (headers_.imageSize + pageSize - 1) / pageSize;
    std::vector<std::uint32_t> pageAccess(pageCount, 0);
    auto grant = [&](std::size_t begin, std::size_t size, std::uint32_t access) {
        if (size == 0) return;
        for (std::size_t page = begin / pageSize; page <= (begin + size - 1) / pageSize; ++page)
            pageAccess[page] |= access;
    };
    grant(0, headers_.headersSize, pe::kSectionRead);
    for (const pe::Section& section : headers_.sections)
        grant(section.address, section.memorySize, section.characteristics);

    for (std::size_t first = 0; first < pageCount;) {
        std::size_t last = first;
        const DWORD protection = PageProtection(pageAccess[first]);
        while (last + 1 < pageCount && PageProtection(pageAccess[last + 1]) == protection) ++last;
        DWORD previous = 0;
        if (!::VirtualProtect(BasePointer() + first * pageSize, (last - first + 1) * pageSize, protection,
                              &previous))
            return false;
        first = last + 1;
    }
    ::FlushInstructionCache(::GetCurrentProcess(), BasePointer(), headers_.imageSize);
    return true;
}

// Runs the TLS callbacks, then the entry point, as the system does for every notification.
BOOL MemoryModuleLoader::LoadedImage::Notify(DWORD reason) {
    auto* const instance = reinterpret_cast<HINSTANCE>(BasePointer());
    for (const std::uint32_t callback : tlsCallbacks_)
        reinterpret_cast<PIMAGE_TLS_CALLBACK>(Base() + callback)(instance, reason, nullptr);
    if (headers_.entryPoint == 0) return TRUE;
    return reinterpret_cast<EntryPoint>(Base() + headers_.entryPoint)(instance, reason, nullptr);
}

// A library whose entry point refuses the attach is not loaded and gets no detach, as with the
// system loader.
bool MemoryModuleLoader::LoadedImage::Start() {
    attached_ = Notify(DLL_PROCESS_ATTACH) != FALSE;
    return attached_;
}

MemoryModuleLoader::MemoryModuleLoader() = default;
MemoryModuleLoader::~MemoryModuleLoader() = default;

bool MemoryModuleLoader::Load(const Bytes& image) {
    Unload();
    image_ = LoadedImage::Load(image.view());
    return image_ != nullptr;
}

std::uintptr_t MemoryModuleLoader::GetExport(const Text& name) const {
    return image_ ? image_->Export(name.view()) : 0;
}

bool MemoryModuleLoader::Unload() {
    image_.reset();
    return true;
}

}  // namespace plakaru::platform
