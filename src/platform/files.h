#pragma once

#include "text/text.h"

namespace plakaru::platform {

class Files {
public:
    virtual ~Files() = default;
    // The folder that holds the program file, without a trailing separator.
    [[nodiscard]] virtual Text ProgramFolder() const = 0;
    // Creates the file or replaces it atomically: a failed write leaves any previous file intact.
    virtual bool WriteFileReplacing(const Text& path, const Bytes& content) = 0;
    // False when this platform's file system cannot hold `name` (a GBK text, one part of a file
    // name) as it stands; every name passes where the system sets no rules beyond the core's.
    [[nodiscard]] virtual bool AcceptsFileName(const Text& name) const {
        static_cast<void>(name);
        return true;
    }
};

}  // namespace plakaru::platform
