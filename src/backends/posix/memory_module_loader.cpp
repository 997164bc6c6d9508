#include "backends/posix/memory_module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "backends/posix/elf_image.h"
#include "backends/posix/posix_fd.h"

namespace plakaru::platform {
namespace {

// Shows up only as "/memfd:plakaru-module (deleted)" in /proc/PID/maps; it names no file.
constexpr const char* kMemoryFileName = "plakaru-module";
constexpr std::size_t kMaxRenames = 64;

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

UniqueFd ImageInMemoryFile(std::string_view image) {
    UniqueFd fd(::memfd_create(kMemoryFileName, MFD_CLOEXEC));
    if (!fd.valid() || !WriteAll(fd.get(), image)) return {};
    return fd;
}

bool NameIsResident(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// The dynamic loader recognises libraries it holds by their path. A library that stayed
// mapped after its unload (the toolchain marks some C++ libraries as never unloadable) keeps
// its /proc/self/fd/N name, so a new image under a reused N would be taken for the old one.
// Move the descriptor to a number whose path names no resident library.
UniqueFd UnderFreshName(UniqueFd fd) {
    std::vector<UniqueFd> stale;  // held open so that the next duplicate gets a new number
    while (fd.valid() && NameIsResident(ProcPath(fd.get()))) {
        if (stale.size() == kMaxRenames) return {};
        UniqueFd next(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        stale.push_back(std::move(fd));
        fd = std::move(next);
    }
    return fd;
}

// dlsym also finds symbols of the libraries the image depends on (the C library, say); an
// export is only what the image itself defines.
bool DefinedBy(void* handle, void* address) {
    link_map* own = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0) return false;
    Dl_info info{};
    link_map* holder = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) return false;
    return holder == own;
}

}  // namespace

void MemoryModuleLoader::HandleCloser::operator()(void* handle) const {
    ::dlclose(handle);
}

bool MemoryModuleLoader::Load(const Bytes& image) {
    Unload();
    if (!IsCompleteElfImage(image.view())) return false;
    const UniqueFd fd = UnderFreshName(ImageInMemoryFile(image.view()));
    if (!fd.valid()) return false;
    // RTLD_NOW: an image with unresolvable symbols fails here, not at its first call.
    // The descriptor closes on return: the library's mappings keep the memory file alive, and
    // the loader never reopens the path.
    handle_.reset(::dlopen(ProcPath(fd.get()).c_str(), RTLD_NOW | RTLD_LOCAL));
    return handle_ != nullptr;
}

std::uintptr_t MemoryModuleLoader::GetExport(const Text& name) const {
    if (!handle_ || name.empty()) return 0;
    void* address = ::dlsym(handle_.get(), name.c_str());
    if (address == nullptr || !DefinedBy(handle_.get(), address)) return 0;
    return reinterpret_cast<std::uintptr_t>(address);
}

bool MemoryModuleLoader::Unload() {
    handle_.reset();
    return true;
}

}  // namespace plakaru::platform
