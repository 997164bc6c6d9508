#pragma once
// Loads a shared library from a byte buffer: the image goes into an anonymous memory file
// (memfd) and the dynamic loader opens it through /proc/self/fd. Nothing touches the disk.

#include <memory>

#include "platform/module_loader.h"

namespace plakaru::platform {

class MemoryModuleLoader final : public ModuleLoader {
public:
    MemoryModuleLoader() = default;
    MemoryModuleLoader(const MemoryModuleLoader&) = delete;
    MemoryModuleLoader& operator=(const MemoryModuleLoader&) = delete;
    ~MemoryModuleLoader() override = default;  // the handle's deleter unloads the library

    bool Load(const Bytes& image) override;
    [[nodiscard]] std::uintptr_t GetExport(const Text& name) const override;
    bool Unload() override;

private:
    struct HandleCloser {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, HandleCloser> handle_;
};

}  // namespace plakaru::platform
