#pragma once

#include <optional>
#include <string>

#include "text/text.h"

namespace plakaru::platform {

// A folder as the file system names it, in the backend's own form (on POSIX the bytes of the
// path, whatever their encoding). The core passes it on unread, so a folder whose name has no
// GBK form is still written to under its own name.
struct NativeFolder {
    std::string native;
    friend bool operator==(const NativeFolder&, const NativeFolder&) = default;
};

class Files {
public:
    virtual ~Files() = default;
    // The folder that holds the program file, without a trailing separator (the root folder is
    // the empty name). Absent when the program's own path cannot be read.
    [[nodiscard]] virtual std::optional<NativeFolder> ProgramFolder() const = 0;
    // Creates or atomically replaces the file folder + "/" + name: the GBK name is converted for
    // the file system, the folder is used as it is. A failed write leaves any previous file
    // intact and no temporary file behind.
    virtual bool WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) = 0;
    // False when this platform's file system cannot hold `name` (a GBK text, one part of a file
    // name) as it stands; every name passes where the system sets no rules beyond the core's.
    [[nodiscard]] virtual bool AcceptsFileName(const Text& name) const {
        static_cast<void>(name);
        return true;
    }
};

}  // namespace plakaru::platform
