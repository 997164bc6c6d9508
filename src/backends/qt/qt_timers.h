#pragma once
// One-shot timers on the Qt event loop, for the maker.

#include "platform/hidden_browsers.h"

namespace plakaru::platform::qt {

class QtTimers final : public Timers {
public:
    std::unique_ptr<Timer> Start(std::chrono::milliseconds after, std::function<void()> due) override;
};

}  // namespace plakaru::platform::qt
