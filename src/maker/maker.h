#pragma once
// The maker for many pictures: a queue of jobs (a template page and four lines) run on up to K
// hidden pages at once. Each job loads its template's page, writes the four lines, presses the
// make button, waits (bounded) until the preview shows a new address, and downloads the picture
// there. A page that has just made a picture stays loaded: the next job on the same template
// fills and clicks it again without loading it anew. The hidden pages load no pictures, so the
// site makes each picture once, for that download. The page tells when the preview's address
// changes; a slow look stays as a fallback. Every job ends as a picture or as a failure with its
// reason; one job's failure never stops the others. Everything runs on the GUI thread, driven by
// the pages' answers, the downloads' reports and by timers, so the window or command that owns
// the maker stays responsive; nothing waits inside another job's work, so a cancel ends every
// job at once.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "maker/message.h"
#include "platform/downloads.h"
#include "platform/hidden_browsers.h"
#include "text/text.h"

namespace plakaru::maker {

struct Job {
    Text pageAddress;  // the template's generator page
    std::array<Text, 4> lines;
};

enum class Failure {
    None,
    NoPage,           // no hidden page could be made
    PageDidNotLoad,   // the page failed to load, or did not finish within the bound
    NoField,          // one of the four text fields is missing
    NoMakeButton,     // the make button is missing
    PageUnanswering,  // the page stopped answering the driver
    NoPreview,        // no new preview picture within the bound
    DownloadFailed,   // the picture could not be downloaded, or came with an error status
    NotAPicture,      // what was downloaded is no GIF, JPEG or PNG picture
    RendererGone,     // the page's renderer ended, again on the replacement page
};

struct Result {
    std::size_t job = 0;  // index in the order the jobs were added
    Failure failure = Failure::None;
    Text detail;  // the missing field's locator, the preview address, the HTTP status line
    Text pictureAddress;
    Bytes picture;
    [[nodiscard]] bool Made() const { return failure == Failure::None; }
};

// A short reason for a failure, with its detail.
Message Describe(const Result& result);

struct Settings {
    int pages = 4;                            // K, hidden pages at most
    std::chrono::milliseconds bound{15'000};  // for the page load, and from the click to the picture
    std::chrono::milliseconds poll{100};      // between two looks at a preview the page cannot watch
    // Between two looks at a preview the page watches: it tells of the change itself, so a look
    // of our own only finds a word that was lost.
    std::chrono::milliseconds watchedPoll{1000};
};

struct Services {
    platform::HiddenBrowsers& browsers;
    platform::Timers& timers;
    platform::Downloads& downloads;  // the pictures, each downloaded once
};

class Maker {
public:
    using ResultHandler = std::function<void(const Result&)>;
    using FinishedHandler = std::function<void()>;

    // `onResult` hears each job as it ends, in the order they end; `onFinished` once every job
    // added has ended, or after Cancel. The handlers may call Cancel and Add, but must not
    // destroy the maker.
    Maker(Services services, Settings settings, ResultHandler onResult, FinishedHandler onFinished);
    ~Maker();
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    // Queues a job; it starts as soon as a page is free. Returns its index.
    std::size_t Add(Job job);
    // Stops every page, ends every download under way and forgets every job that has not ended;
    // no result follows.
    void Cancel();

    [[nodiscard]] std::size_t Ended() const { return ended_; }
    [[nodiscard]] std::size_t Added() const { return added_; }
    [[nodiscard]] bool Cancelled() const { return cancelled_; }

private:
    enum class Step { Idle, Loading, ReadingBefore, Filling, Clicking, WaitingForPreview, Fetching };
    struct Slot;
    class SlotObserver;

    void Pump();
    void StartJob(Slot& slot);
    [[nodiscard]] bool CanReuse(const Slot& slot) const;
    void OnLoaded(Slot& slot, bool loaded);
    void OnRendererGone(Slot& slot);
    void OnImageAddressChanged(Slot& slot);
    void OnDeadline(Slot& slot);
    void BeginAttempt(Slot& slot);
    void ReadBefore(Slot& slot);
    void Fill(Slot& slot, std::size_t field);
    void Click(Slot& slot);
    void Look(Slot& slot);
    void LookNowOrAfterTheLook(Slot& slot);
    void Fetch(Slot& slot, const Text& address);
    void Fetched(Slot& slot, const Text& address, platform::DownloadOutcome outcome);
    void End(Slot& slot, Result result, bool replacePage);
    void SchedulePump();
    void CheckFinished();

    Services services_;
    Settings settings_;
    ResultHandler onResult_;
    FinishedHandler onFinished_;
    // The jobs that have not ended yet, by index: an ended job is forgotten, so a maker that
    // runs for as long as a service does holds only the work under way.
    std::map<std::size_t, Job> jobs_;
    std::size_t added_ = 0;
    std::size_t next_ = 0;   // the next job to start
    std::size_t ended_ = 0;  // jobs that have ended
    bool cancelled_ = false;
    bool finishedReported_ = false;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::unique_ptr<platform::Timer> pump_;
    std::shared_ptr<bool> alive_;
};

}  // namespace plakaru::maker
