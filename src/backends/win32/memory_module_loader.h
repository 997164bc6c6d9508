#pragma once
// Loads a DLL from a byte buffer without a file: the image is checked, mapped into memory of its
// own, relocated, linked against the libraries it imports, protected section by section and
// started, the way the system loader would do it for a file. Nothing touches the disk.
//
// Not done for such a library (the system does not know it): it receives no thread attach or
// detach notifications, and the system's per-thread data of images that declare implicit
// thread-local variables is not set up (our compiler keeps thread-local variables without it).
// Exports that forward to another library are not found.

#include <memory>

#include "platform/module_loader.h"

namespace plakaru::platform {

class MemoryModuleLoader final : public ModuleLoader {
public:
    MemoryModuleLoader();
    MemoryModuleLoader(const MemoryModuleLoader&) = delete;
    MemoryModuleLoader& operator=(const MemoryModuleLoader&) = delete;
    ~MemoryModuleLoader() override;  // unloads the library held

    bool Load(const Bytes& image) override;
    [[nodiscard]] std::uintptr_t GetExport(const Text& name) const override;
    bool Unload() override;

private:
    class LoadedImage;
    std::unique_ptr<LoadedImage> image_;
};

}  // namespace plakaru::platform
