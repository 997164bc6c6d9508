#pragma once
// Loads a shared library from a byte buffer, without a file on disk. Holds at most one library.

#include <cstdint>

#include "text/text.h"

namespace plakaru::platform {

class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;
    // Unloads any library held, then loads the image. True when a library is loaded afterwards.
    virtual bool Load(const Bytes& image) = 0;
    // The export's entry address; 0 when nothing is loaded or the name is not exported.
    [[nodiscard]] virtual std::uintptr_t GetExport(const Text& name) const = 0;
    // True when no library is held afterwards.
    virtual bool Unload() = 0;
};

}  // namespace plakaru::platform
