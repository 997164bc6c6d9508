#pragma once
// plakaru-make: pictures from the command line, one or a whole batch, on the maker's hidden
// pages. Runs the command with these arguments against the site the settings name and gives
// its exit status. The command itself is the same on every system; CommandPlatform is what
// differs.

#include <string>
#include <vector>

#include "make/command_platform.h"
#include "platform/context.h"

namespace plakaru::make {

inline constexpr int kStatusMade = 0;
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusBadInput = 2;
inline constexpr int kStatusExpired = 3;
inline constexpr int kStatusInterrupted = 130;

// `makePlatform` is called once the input has been found good, before the site is asked.
int RunMake(const std::vector<std::string>& arguments, const Settings& settings,
            const CommandPlatformMaker& makePlatform);

}  // namespace plakaru::make
