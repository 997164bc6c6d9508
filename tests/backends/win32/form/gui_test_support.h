#pragma once
// Helpers for tests on real windows: a message-aware wait for a condition, GBK literals, and
// the texts a window shows.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "backends/win32/windows_api.h"
#include "text/text.h"

namespace plakaru::testing {

// Dispatches this thread's messages until `condition` holds or `limit` has passed; whether it holds.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10'000));

// A UTF-8 literal as GBK bytes.
Text Gbk(std::string_view utf8);
// A UTF-8 literal as UTF-16.
std::wstring Wide(std::string_view utf8);

// The text a window shows (its caption, or an edit box's content).
std::wstring ShownText(HWND window);

}  // namespace plakaru::testing

namespace plakaru::testing {

// A thread timer that runs `action` once after `milliseconds`, from whatever loop dispatches
// this thread's messages then (a message box's own loop too). Stopped when destroyed.
class OneShot {
public:
    OneShot(unsigned milliseconds, std::function<void()> action);
    ~OneShot();
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;

private:
    UINT_PTR id_ = 0;
};

}  // namespace plakaru::testing
