#pragma once
// What the service knows of its site: the catalogue and the version record as last read, and
// what is wrong with the site now.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/context.h"
#include "platform/event_loop.h"
#include "platform/hidden_browsers.h"
#include "platform/internet_client.h"

namespace plakaru::serve {

struct SiteState {
    std::vector<catalogue::CatalogueEntry> catalogue;  // empty: never read
    std::string versionRecord;                         // the record's bytes as last read
    std::string problem;                               // why the service is unhealthy (UTF-8); empty: healthy
    bool expired = false;                              // the site publishes another version
};

// Reads the version record and then the catalogue now and again at every interval, with the
// program's own rules; a failed read keeps the catalogue read before and says what failed.
class SiteWatch {
public:
    using Listener = std::function<void(const SiteState&)>;
    SiteWatch(platform::InternetClient& internet, platform::EventLoop& events, platform::Timers& timers,
              Settings settings, std::chrono::milliseconds interval, Listener listener);

    // Reads now (the request routine lets events run meanwhile) and starts the interval.
    void ReadNow();
    [[nodiscard]] const SiteState& State() const { return state_; }

private:
    void Read();

    platform::InternetClient& internet_;
    platform::EventLoop& events_;
    platform::Timers& timers_;
    Settings settings_;
    std::chrono::milliseconds interval_;
    Listener listener_;
    SiteState state_;
    std::unique_ptr<platform::Timer> next_;
    bool reading_ = false;
};

}  // namespace plakaru::serve
