#pragma once
// One call of the page driver's in-page script, {operation, locator, text}, written as the
// script's argument: a JSON literal, which the script engine reads as data only.

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace plakaru::platform::win32 {

struct PageCall {
    std::string_view operation;
    std::optional<Text> locator;
    std::optional<Text> text;
};

// The call as a JSON object literal, in ASCII only: every other character, U+2028 and U+2029
// among them (older engines take them for line ends inside string literals), is written as a
// \u escape, so no text of the call can end the literal and become code.
std::string PageCallData(const PageCall& call);

// `script` (the driver's function expression) applied to the call.
std::wstring PageCallScript(std::wstring_view script, const PageCall& call);

}  // namespace plakaru::platform::win32
