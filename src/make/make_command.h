#pragma once
// plakaru-make: pictures from the command line, one or a whole batch, on the maker's hidden
// pages. Runs the command with these arguments against the site the settings name and gives
// its exit status. The command itself is the same on every system; CommandPlatform is what
// differs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "make/command_platform.h"
#include "platform/context.h"
#include "platform/settings_file_lookup.h"

namespace plakaru::make {

inline constexpr int kStatusMade = 0;
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusBadInput = 2;
inline constexpr int kStatusExpired = 3;
inline constexpr int kStatusInterrupted = 130;

// Finds the user's settings file, as the program does; without one the run keeps the settings
// it is given.
using SettingsFileFinder = std::function<std::optional<platform::SettingsFile>()>;

// `makePlatform` is called once the input has been found good, before the site is asked. The
// settings file, when `findSettingsFile` finds one, overrides `compiled` as it does for the
// program; a bad one is named on standard error, with the program's message, and changes nothing.
int RunMake(const std::vector<std::string>& arguments, const Settings& compiled,
            const CommandPlatformMaker& makePlatform, const SettingsFileFinder& findSettingsFile = {});

}  // namespace plakaru::make
