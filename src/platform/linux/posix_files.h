#pragma once
// Files on a POSIX system. Paths arrive as GBK texts and become UTF-8 file names here.

#include "platform/files.h"

namespace plakaru::platform {

class PosixFiles final : public Files {
public:
    [[nodiscard]] Text ProgramFolder() const override;
    // Writes a temporary file beside the target, flushes it to disk and renames it over the
    // target, so the target is at every moment either the old file or the whole new one.
    bool WriteFileReplacing(const Text& path, const Bytes& content) override;
};

}  // namespace plakaru::platform
