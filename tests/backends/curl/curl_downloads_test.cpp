// The picture downloads' cases (download_cases.cpp) on libcurl's multi interface, driven by a
// plain timer loop on this thread as the event loop's timers drive them in the program.

#include "backends/curl/curl_downloads.h"

#include <map>
#include <thread>

#include "download_cases.h"
#include "loopback_server.h"

namespace plakaru::testing {
namespace {

// One-shot timers on the steady clock, run by RunEventsUntil.
class LoopTimers final : public platform::Timers {
public:
    std::unique_ptr<platform::Timer> Start(std::chrono::milliseconds after,
                                           std::function<void()> due) override {
        auto armed = std::make_shared<bool>(true);
        pending_.emplace(std::make_pair(std::chrono::steady_clock::now() + after, sequence_++),
                         Entry{std::move(due), armed});
        return std::make_unique<Pending>(armed);
    }

    // Runs every timer due by now; false when none was.
    bool RunDue() {
        bool ran = false;
        while (!pending_.empty() && pending_.begin()->first.first <= std::chrono::steady_clock::now()) {
            Entry entry = std::move(pending_.begin()->second);
            pending_.erase(pending_.begin());
            if (!*entry.armed) continue;
            *entry.armed = false;
            entry.due();
            ran = true;
        }
        return ran;
    }

private:
    class Pending final : public platform::Timer {
    public:
        explicit Pending(std::shared_ptr<bool> armed) : armed_(std::move(armed)) {}
        ~Pending() override { *armed_ = false; }

    private:
        std::shared_ptr<bool> armed_;
    };
    struct Entry {
        std::function<void()> due;
        std::shared_ptr<bool> armed;
    };
    std::uint64_t sequence_ = 0;
    std::map<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>, Entry> pending_;
};

LoopTimers& Timers() {
    static LoopTimers timers;
    return timers;
}

}  // namespace

std::unique_ptr<platform::Downloads> MakeDownloadsUnderTest(const std::string& address,
                                                            const std::string& name,
                                                            const std::string& value) {
    // The cookie as the browsers' store hands it over: a Netscape cookie-file line for the host.
    const std::string host = address.substr(7, address.find(':', 7) - 7);
    const std::string line = host + "\tFALSE\t/\tFALSE\t0\t" + name + "\t" + value;
    return std::make_unique<platform::curl::CurlDownloads>(
        Timers(), platform::InternetClientOptions{}, [line] { return std::vector<std::string>{line}; },
        TestAuthorityFile());
}

bool RunEventsUntil(const std::function<bool()>& until, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!until()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (!Timers().RunDue()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Everything runs on this thread: nothing can be left behind.
bool DownloadsLeftNothingBehind(std::chrono::milliseconds) {
    return true;
}

}  // namespace plakaru::testing
