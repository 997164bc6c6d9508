#include "fakes/fake_platform.h"

#include <algorithm>

namespace plakaru::fakes {

namespace {

// Fires at an absolute moment of the fake clock, fixed when it is set.
class FakeTimer : public platform::WaitableTimer {
public:
    explicit FakeTimer(const FakeClock& clock) : clock_(clock) {}
    bool Set(std::int64_t dueTime100ns) override {
        // A due time of zero or more is an absolute time, already past: due at once.
        dueAt = clock_.now + std::chrono::nanoseconds(dueTime100ns < 0 ? -dueTime100ns * 100 : 0);
        armed = true;
        return true;
    }
    void Cancel() override { armed = false; }
    std::chrono::steady_clock::time_point dueAt{};
    bool armed = false;

private:
    const FakeClock& clock_;
};

}  // namespace

void FakeEventLoop::ProcessPendingEvents() {
    ++processCalls;
    if (ending_) return;
    // Only what is queued now runs; events posted by these actions wait for the next pass.
    auto batch = std::move(queue_);
    queue_.clear();
    TimePass(clock_, [&] {
        for (auto& action : batch) {
            action();
            clock_.Advance(eventCost);
        }
    });
}

std::unique_ptr<platform::WaitableTimer> FakeEventLoop::CreateWaitableTimer() {
    if (failTimers) return nullptr;
    return std::make_unique<FakeTimer>(clock_);
}

platform::WaitResult FakeEventLoop::WaitForTimerOrInput(platform::WaitableTimer& timer) {
    if (failWaits) return platform::WaitResult::Failed;
    if (ending_) return platform::WaitResult::TimerSignalled;
    auto& fake = static_cast<FakeTimer&>(timer);
    // A timer already due wins over waiting input, as the first handle of a wait does.
    const bool due = fake.armed && clock_.now >= fake.dueAt;
    if (!due && !queue_.empty()) return platform::WaitResult::Input;
    if (fake.armed && clock_.now < fake.dueAt) clock_.now = fake.dueAt;
    fake.armed = false;
    return platform::WaitResult::TimerSignalled;
}

void FakeEventLoop::WaitForInput(std::chrono::milliseconds limit) {
    if (queue_.empty()) clock_.Advance(limit);
}

int FakeEventLoop::Run() {
    while (!ending_ && !queue_.empty()) ProcessPendingEvents();
    return status_;
}

void FakeEventLoop::Quit(int status) {
    ending_ = true;
    status_ = status;
}

platform::InternetHandle FakeWeb::Open(const Text&, platform::AccessType, const Text&, std::uint32_t) {
    handles_[next_] = {};
    return next_++;
}

platform::InternetHandle FakeWeb::Connect(platform::InternetHandle, const Text& host, int port) {
    handles_[next_] = HandleState{host.str(), port, {}, {}, {}, 0, false, {}};
    return next_++;
}

platform::InternetHandle FakeWeb::OpenRequest(platform::InternetHandle connection, const Text& method,
                                              const Text& path, const Text&, std::uint32_t) {
    HandleState state = handles_[connection];
    state.method = method.str();
    state.path = path.str();
    handles_[next_] = state;
    return next_++;
}

bool FakeWeb::SendRequest(platform::InternetHandle request, const Text& headers, const Bytes&) {
    HandleState& state = handles_[request];
    requests.push_back({state.host, state.port, state.method, state.path, headers.str()});
    const std::string key = state.host + ":" + std::to_string(state.port) + state.path;
    auto page = pages.find(key);
    if (page == pages.end()) return false;
    state.body = page->second;
    const auto status = statuses.find(key);
    const auto extra = extraHead.find(key);
    state.head = "HTTP/1.1 " + std::to_string(status == statuses.end() ? 200 : status->second) + " Fake\r\n" +
                 "Content-Length: " + std::to_string(state.body.size()) + "\r\n" +
                 (extra == extraHead.end() ? std::string() : extra->second) + "\r\n";
    state.sent = true;
    return true;
}

bool FakeWeb::QueryRawHeaders(platform::InternetHandle request, char* buffer, std::size_t capacity) {
    const HandleState& state = handles_[request];
    if (!state.sent || state.head.size() + 1 > capacity) return false;
    std::copy_n(state.head.c_str(), state.head.size() + 1, buffer);
    return true;
}

bool FakeWeb::ReadFile(platform::InternetHandle request, char* buffer, std::size_t capacity,
                       std::size_t& read) {
    if (onRead) onRead();
    HandleState& state = handles_[request];
    read = 0;
    if (!state.sent || failReads) return false;
    read = std::min(capacity, state.body.size() - state.offset);
    std::copy_n(state.body.data() + state.offset, read, buffer);
    state.offset += read;
    return true;
}

void FakeWeb::CloseHandle(platform::InternetHandle handle) {
    handles_.erase(handle);
}

struct FakeWeb::PendingDownload {
    std::string address;
    Done done;
    bool ended = false;  // finished or cancelled
};

class FakeWeb::FakeDownload : public platform::Download {
public:
    FakeDownload(FakeWeb& web, std::shared_ptr<PendingDownload> pending)
        : web_(web), pending_(std::move(pending)) {}
    ~FakeDownload() override {
        if (pending_->ended) return;
        pending_->ended = true;
        --web_.liveDownloads;
        web_.downloadsCancelled.push_back(pending_->address);
    }
    FakeDownload(const FakeDownload&) = delete;
    FakeDownload& operator=(const FakeDownload&) = delete;

private:
    FakeWeb& web_;
    std::shared_ptr<PendingDownload> pending_;
};

std::unique_ptr<platform::Download> FakeWeb::Start(const platform::DownloadRequest& request, Done done) {
    const std::string address(request.address.view());
    auto pending = std::make_shared<PendingDownload>(PendingDownload{address, std::move(done)});
    downloadsStarted.push_back(address);
    mostLiveDownloads = std::max(mostLiveDownloads, ++liveDownloads);
    pendingDownloads_.push_back(pending);
    if (timers != nullptr && !heldDownloads.contains(address)) {
        timers->After(downloadTime, [this, weak = std::weak_ptr(pending)] {
            if (const auto still = weak.lock()) Finish(still);
        });
    }
    return std::make_unique<FakeDownload>(*this, pending);
}

std::size_t FakeWeb::FinishDownloads() {
    const auto under = std::move(pendingDownloads_);
    pendingDownloads_.clear();
    std::size_t finished = 0;
    for (const auto& download : under) {
        if (download->ended) continue;
        Finish(download);
        ++finished;
    }
    return finished;
}

void FakeWeb::Finish(const std::shared_ptr<PendingDownload>& download) {
    if (download->ended) return;
    download->ended = true;
    --liveDownloads;
    std::erase(pendingDownloads_, download);
    // The report may destroy its download and others: it runs last, on its own copy.
    const Done done = download->done;
    done(Serve(download->address));
}

// The table's answer at an "http://host[:port]/path" address, as a whole body with its status.
platform::DownloadOutcome FakeWeb::Serve(const std::string& address) const {
    std::string rest = address.substr(address.find("//") == std::string::npos ? 0 : address.find("//") + 2);
    const std::size_t slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (host.find(':') == std::string::npos) host += ":80";
    const std::string key = host + path;
    platform::DownloadOutcome outcome;
    const auto page = pages.find(key);
    if (page == pages.end() || failReads) return outcome;
    const auto status = statuses.find(key);
    outcome.status = status == statuses.end() ? 200 : status->second;
    outcome.statusLine = Text("HTTP/1.1 " + std::to_string(outcome.status) + " Fake");
    outcome.body = page->second;
    return outcome;
}

}  // namespace plakaru::fakes
