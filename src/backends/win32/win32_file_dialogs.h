#pragma once
// The save dialog of Windows (the common dialogs' GetSaveFileNameW).

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_dialogs.h"

namespace plakaru::platform::win32 {

class Win32FileDialogs final : public FileDialogs {
public:
    // Over the thread's active window, in the user's pictures folder (the profile folder where
    // there is none), offering `suggestedName`; asks before replacing a file and leaves the
    // process's current folder as it was.
    std::optional<SaveTarget> AskSavePath(const Text& suggestedName) override;

    // The folder the dialog starts in.
    [[nodiscard]] static std::wstring StartFolder();
};

// A chosen path as the files backend takes it: the folder before the last separator kept as
// UTF-16, the name after it in GBK. Absent without a folder or a name.
std::optional<SaveTarget> SaveTargetFromPath(std::wstring_view path);

}  // namespace plakaru::platform::win32
