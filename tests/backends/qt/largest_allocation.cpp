#include "largest_allocation.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PLAKARU_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAKARU_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

// Read inside the allocator: plain thread-local values, which need no allocation themselves.
__attribute__((tls_model("initial-exec"))) thread_local bool recording = false;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t largest = 0;

void Note(std::size_t size) {
    if (recording && size > largest) largest = size;
}

}  // namespace

#if defined(PLAKARU_SANITIZER_ALLOCATOR)
// The sanitizer runtime's allocation hooks (declared in its allocator_interface.h, which not
// every compiler installs).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, std::size_t size) {
    Note(size);
}
void OnFree(const volatile void*) {}
void Install() {
    static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    if (installed == 0) std::abort();
}
}  // namespace
#else
// The C library's own allocator, under the names it exports for programs that wrap it. The
// program's definitions below take the place of the library's for every caller.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

extern "C" void* malloc(std::size_t size) noexcept {
    Note(size);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t total = 0;
    Note(__builtin_mul_overflow(count, size, &total) ? ~std::size_t{0} : total);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, std::size_t size) noexcept {
    Note(size);
    return __libc_realloc(block, size);
}
namespace {
void Install() {}
}  // namespace
#endif

namespace plakaru::testing {

LargestAllocation::LargestAllocation() {
    Install();
    largest = 0;
    recording = true;
}

LargestAllocation::~LargestAllocation() {
    recording = false;
}

std::size_t LargestAllocation::bytes() const {
    return largest;
}

}  // namespace plakaru::testing
