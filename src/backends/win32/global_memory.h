#pragma once
// Movable global memory, as the clipboard and data transfers take their data: owned by one
// object and freed with it unless handed on.

#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

struct GlobalFreer {
    void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using OwnedGlobal = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalFreer>;

// Movable global memory holding `bytes`; empty when it cannot be had.
inline OwnedGlobal GlobalCopy(std::string_view bytes) {
    OwnedGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size()));
    if (!memory) return memory;
    void* target = ::GlobalLock(memory.get());
    if (target == nullptr) return {};
    if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
    ::GlobalUnlock(memory.get());
    return memory;
}

// The whole block's bytes (GlobalSize long); empty when it cannot be locked.
inline std::string GlobalBytes(HGLOBAL memory) {
    std::string bytes;
    if (memory == nullptr) return bytes;
    if (const void* locked = ::GlobalLock(memory); locked != nullptr) {
        bytes.assign(static_cast<const char*>(locked), ::GlobalSize(memory));
        ::GlobalUnlock(memory);
    }
    return bytes;
}

}  // namespace plakaru::platform::win32
