#pragma once
// A scripted Internet client and event loop that write every call into one shared log, so a
// test sees the routine's calls, their arguments and their order, event passes included.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/internet_client.h"

namespace plakaru::web::testing {

using CallLog = std::vector<std::string>;

// A clock that moves only when told to.
class FakeClock : public platform::Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override { return now_; }
    void Advance(std::chrono::steady_clock::duration by) { now_ += by; }

private:
    std::chrono::steady_clock::time_point now_{};
};

// What the scripted client does. Handles are 1 (Internet), 2 (connection) and 3 (request).
struct ClientScript {
    bool openFails = false;
    bool connectFails = false;
    bool requestFails = false;
    bool sendFails = false;  // the server is never reached: every read delivers nothing
    std::string body;        // served in pieces of the reader's capacity
    int failingRead = 0;     // 1-based number of the read that fails; 0: none fails
    std::string rawHeaders = "HTTP/1.1 200 OK\r\n\r\n";
    // Time each send and each read takes on the run's fake clock.
    std::chrono::seconds sendCost{0};
    std::chrono::seconds readCost{0};
};

class RecordingInternetClient : public platform::InternetClient {
public:
    RecordingInternetClient(CallLog& log, ClientScript script, FakeClock* clock = nullptr)
        : log_(log), script_(std::move(script)), clock_(clock) {}

    platform::InternetHandle Open(const Text& agent, platform::AccessType access, const Text& proxyList,
                                  std::uint32_t flags) override;
    platform::InternetHandle Connect(platform::InternetHandle internet, const Text& host, int port) override;
    platform::InternetHandle OpenRequest(platform::InternetHandle connection, const Text& method,
                                         const Text& path, const Text& version, std::uint32_t flags) override;
    bool SetOption(platform::InternetHandle request, platform::InternetOption option,
                   std::uint32_t value) override;
    bool SendRequest(platform::InternetHandle request, const Text& headers, const Bytes& body) override;
    bool ReadFile(platform::InternetHandle request, char* buffer, std::size_t capacity,
                  std::size_t& read) override;
    bool QueryRawHeaders(platform::InternetHandle request, char* buffer, std::size_t capacity) override;
    void CloseHandle(platform::InternetHandle handle) override;

    // When set, every read runs an event pass of this loop, as a client does that keeps the
    // window alive while it waits for bytes.
    platform::EventLoop* passesInsideReads = nullptr;

    // The header block and body of the last send.
    [[nodiscard]] const std::string& sentHeaders() const { return sentHeaders_; }
    [[nodiscard]] const std::string& sentBody() const { return sentBody_; }

private:
    CallLog& log_;
    ClientScript script_;
    FakeClock* clock_;
    std::size_t served_ = 0;
    int reads_ = 0;
    std::string sentHeaders_;
    std::string sentBody_;
};

class RecordingEventLoop : public platform::EventLoop {
public:
    // Every pass takes `passCost` on the clock, when there is one, and adds it to TimeInPasses.
    explicit RecordingEventLoop(CallLog& log, FakeClock* clock = nullptr,
                                std::chrono::milliseconds passCost = std::chrono::milliseconds{0})
        : log_(log), clock_(clock), passCost_(passCost) {}
    void ProcessPendingEvents() override {
        log_.emplace_back("Events");
        if (clock_ == nullptr) return;
        TimePass(*clock_, [this] {
            if (onPass) onPass();
            clock_->Advance(passCost_);
        });
    }
    // Run inside every pass, when set.
    std::function<void()> onPass;
    std::unique_ptr<platform::WaitableTimer> CreateWaitableTimer() override { return nullptr; }
    platform::WaitResult WaitForTimerOrInput(platform::WaitableTimer&) override {
        return platform::WaitResult::Failed;
    }
    void WaitForInput(std::chrono::milliseconds) override {}
    int Run() override { return 0; }
    void Quit(int) override {}
    [[nodiscard]] bool Ending() const override { return false; }

private:
    CallLog& log_;
    FakeClock* clock_;
    std::chrono::milliseconds passCost_;
};

}  // namespace plakaru::web::testing
