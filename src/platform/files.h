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
};

}  // namespace plakaru::platform
