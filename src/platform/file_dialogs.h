#pragma once
// The platform's file dialogs, modal like message boxes.

#include <optional>

#include "platform/files.h"
#include "text/text.h"

namespace plakaru::platform {

// Where the user chose to save: the folder in the file system's own form (so a folder whose name
// has no GBK form still works) and the file's name in GBK.
struct SaveTarget {
    NativeFolder folder;
    Text name;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Asks where to save a file, offering `suggestedName` (GBK) in the user's pictures folder
    // (the home folder where there is none). Absent when cancelled.
    virtual std::optional<SaveTarget> AskSavePath(const Text& suggestedName) = 0;
};

}  // namespace plakaru::platform
