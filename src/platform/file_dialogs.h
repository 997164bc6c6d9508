#pragma once
// The platform's file dialogs, modal like message boxes.

#include <optional>

#include "text/text.h"

namespace plakaru::platform {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Asks where to save a file, offering `suggestedName` (GBK) in the user's pictures folder
    // (the home folder where there is none). The full path chosen, GBK; empty when cancelled.
    virtual std::optional<Text> AskSavePath(const Text& suggestedName) = 0;
};

}  // namespace plakaru::platform
