#pragma once
// Fakes of the hidden browsers and of one-shot timers, on one simulated clock. A fake page acts
// out a generator page in a hidden page: it loads, takes four lines, and some time after its
// make button is clicked points its preview at a picture address built from the lines. Like the
// real hidden pages it loads no picture (its preview never reads as loaded), and once watched it
// tells its observer of each new preview address. How a page behaves is set per address.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/hidden_browsers.h"

namespace plakaru::fakes {

// Timers on a simulated clock, run in order of due time by RunFor/RunUntilIdle.
class FakeTimers : public platform::Timers {
public:
    std::unique_ptr<platform::Timer> Start(std::chrono::milliseconds after,
                                           std::function<void()> due) override;
    // The same without a handle: runs for certain (the fakes' own doings).
    void After(std::chrono::milliseconds after, std::function<void()> due);
    // Runs what falls due within `span` from now, advancing the clock as it goes.
    void RunFor(std::chrono::milliseconds span);
    // Runs until nothing is pending or `limit` of simulated time has passed.
    void RunUntilIdle(std::chrono::milliseconds limit = std::chrono::minutes(10));
    [[nodiscard]] std::chrono::milliseconds Now() const { return now_; }

private:
    struct Entry {
        std::function<void()> due;
        std::shared_ptr<bool> armed;
    };
    bool RunNext(std::chrono::milliseconds until);
    std::chrono::milliseconds now_{0};
    std::uint64_t sequence_ = 0;
    std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, Entry> pending_;
};

// The timers' simulated clock, as a clock for whatever reads the time beside them.
class TimersClock final : public platform::Clock {
public:
    explicit TimersClock(const FakeTimers& timers) : timers_(timers) {}
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::time_point(timers_.Now());
    }

private:
    const FakeTimers& timers_;
};

// How the page at one address behaves. Times are from the call that starts them.
struct FakePageBehaviour {
    bool loads = true;
    std::chrono::milliseconds loadTime{20};
    std::string missingField;  // a field locator the page lacks, as "Id==text2"
    bool hasMakeButton = true;
    bool showsPreview = true;                   // false: the click changes nothing
    std::chrono::milliseconds previewTime{50};  // from the click to the new address
    // Tells of a new preview address once watched; false: an engine that cannot watch.
    bool watches = true;
    bool answers = true;               // false: calls after the load go unanswered
    int rendererDeathsAfterClick = 0;  // the renderer dies this many times after a click
    std::string pictureHost = "pics.test";
};

class FakeHiddenBrowsers : public platform::HiddenBrowsers {
public:
    explicit FakeHiddenBrowsers(FakeTimers& timers) : timers_(timers) {}

    std::unique_ptr<platform::HiddenPage> MakePage(platform::HiddenPageObserver& observer) override;

    // The picture address a page shows for these lines: http://<host>/<page path>/<l1>/<l2>/<l3>/<l4>.
    static std::string PictureAddress(const std::string& pageAddress, const std::vector<std::string>& lines,
                                      const std::string& host = "pics.test");

    std::map<std::string, FakePageBehaviour> behaviour;  // by page address; others behave as the default
    bool refuse = false;                                 // MakePage gives null

    int made = 0;                      // pages made so far
    int live = 0;                      // pages alive now
    int mostLive = 0;                  // most pages alive at one time
    int opens = 0;                     // Open calls
    int reads = 0;                     // ReadImage calls
    std::vector<std::string> clicked;  // page addresses, in click order

    FakeTimers& timers() { return timers_; }
    FakePageBehaviour& BehaviourOf(const std::string& address) { return behaviour[address]; }

private:
    FakeTimers& timers_;
};

}  // namespace plakaru::fakes
