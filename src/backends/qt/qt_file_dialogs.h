#pragma once
// The save dialog of the desktop, through Qt.

#include <QString>
#include <functional>

#include "platform/file_dialogs.h"

namespace plakaru::platform::qt {

class QtFileDialogs final : public FileDialogs {
public:
    // Shows a save dialog that starts at `suggestedPath`; the path chosen, empty when cancelled.
    using SaveDialog = std::function<QString(const QString& suggestedPath)>;

    // The desktop's own save dialog, over the program's active window.
    QtFileDialogs();
    // Another dialog in its place (tests).
    explicit QtFileDialogs(SaveDialog dialog) : dialog_(std::move(dialog)) {}

    std::optional<SaveTarget> AskSavePath(const Text& suggestedName) override;

    // The folder the dialog starts in: the user's pictures folder where it exists, else home.
    [[nodiscard]] static QString StartFolder();

private:
    SaveDialog dialog_;
};

}  // namespace plakaru::platform::qt
