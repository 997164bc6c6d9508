#pragma once
// The picture downloads' cases, for every platform's downloads: the normal paths as a table,
// a cancel that closes the connection of a picture still trickling in, and two downloads that
// go on at once. Each platform's test file provides the three functions below.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/downloads.h"

namespace plakaru::testing {

// The downloads under test. The program's browsers hold one cookie, `name`=`value`, for the
// host of `address` (path "/").
std::unique_ptr<platform::Downloads> MakeDownloadsUnderTest(const std::string& address, const std::string& name,
                                                            const std::string& value);

// Runs the GUI thread's events until `until` holds or `limit` has passed; false when it did not hold.
bool RunEventsUntil(const std::function<bool()>& until, std::chrono::milliseconds limit);

// Whatever the platform's downloads leave behind once every download has gone (a worker
// thread, say) has ended within `limit`.
bool DownloadsLeftNothingBehind(std::chrono::milliseconds limit);

}  // namespace plakaru::testing
