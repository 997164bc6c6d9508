#pragma once
// Files on Windows. Paths arrive as GBK texts and become UTF-16 file names here.

#include "platform/files.h"

namespace plakaru::platform::win32 {

class Win32Files final : public Files {
public:
    // The folder of the program file (GetModuleFileNameW), without a trailing separator.
    [[nodiscard]] Text ProgramFolder() const override;
    // Writes a temporary file beside the target, flushes it and moves it over the target
    // (MoveFileExW, replacing, write-through): the target is either the old file or the new one.
    bool WriteFileReplacing(const Text& path, const Bytes& content) override;
    // Refuses what Windows cannot hold in a file name: the device names (CON, PRN, AUX, NUL,
    // COM1-COM9, LPT1-LPT9, alone or with an extension), the characters <>:"|?* and a trailing
    // dot or blank.
    [[nodiscard]] bool AcceptsFileName(const Text& name) const override;
};

}  // namespace plakaru::platform::win32
