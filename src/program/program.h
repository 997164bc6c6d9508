#pragma once
// The composition root: builds the platform objects and the context the handlers receive,
// binds the handlers, and runs the program until `MainWindow` is destroyed.

#include <functional>

#include "platform/context.h"

namespace plakaru::program {

struct Hooks {
    // Runs once the application exists, before the settings file is read and the first window
    // is created. The end-to-end tests use it to start driving the windows as a user would.
    std::function<void()> started;
};

// Whether the run looks for the user's settings file (plakaru.ini) to override the settings it
// is given. The program does; tests that give their own settings leave the user's file alone.
enum class SettingsFileUse { Ignore, Read };

// Returns the exit status. Exits the process with one line on standard error when no window
// can be opened.
int RunPlakaru(const Settings& compiled, const Hooks& hooks = {},
               SettingsFileUse settingsFile = SettingsFileUse::Ignore);

}  // namespace plakaru::program
