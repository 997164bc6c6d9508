#include "maker/maker.h"

#include <string>
#include <utility>

#include "picture/picture_header.h"
#include "text/system_texts.h"
#include "web/header_block.h"

namespace plakaru::maker {

namespace {

constexpr std::array<std::string_view, 4> kFieldLocators = {"Id==text1", "Id==text2", "Id==text3",
                                                            "Id==text4"};
constexpr std::string_view kMakeButton = "btnmake";
constexpr std::string_view kPreview = "previewimg";
// A job whose four lines are all empty may well leave the preview's address as it was (the page
// showed the picture of four empty lines before the click). After this long an unchanged
// preview counts as the picture; a changed one is still taken as soon as it shows.
constexpr std::chrono::milliseconds kUnchangedPreviewSettle{2000};
// A renderer that dies is replaced once per job; a second death ends the job.
constexpr int kAttemptsPerJob = 2;

Result Failed(Failure failure, Text detail = {}, Text pictureAddress = {}) {
    Result result;
    result.failure = failure;
    result.detail = std::move(detail);
    result.pictureAddress = std::move(pictureAddress);
    return result;
}

// The response's status line; the status alone when the download could not name it.
Text StatusLine(const platform::DownloadOutcome& outcome) {
    if (outcome.statusLine.empty()) return Text("HTTP " + std::to_string(outcome.status));
    return outcome.statusLine;
}

}  // namespace

Message Describe(const Result& result) {
    const std::string detail(result.detail.view());
    switch (result.failure) {
        case Failure::None:
            return Msg("made");
        case Failure::NoPage:
            return Msg("no hidden page could be made");
        case Failure::PageDidNotLoad:
            return Msg("the template page did not load");
        case Failure::NoField:
            return Msg("the page has no text field %s", detail);
        case Failure::NoMakeButton:
            return Msg("the page has no make button");
        case Failure::PageUnanswering:
            return Msg("the page stopped answering");
        case Failure::NoPreview:
            return Msg("no new preview within the time limit");
        case Failure::DownloadFailed:
            return detail.empty() ? Msg("the picture could not be downloaded")
                                  : Msg("the picture could not be downloaded (%s)", detail);
        case Failure::NotAPicture:
            return Msg("not a picture");
        case Failure::RendererGone:
            return Msg("the page's renderer ended");
    }
    return Msg("failed");
}

struct Maker::Slot {
    std::unique_ptr<SlotObserver> observer;
    std::unique_ptr<platform::HiddenPage> page;
    Step step = Step::Idle;
    std::size_t job = 0;
    int attempts = 0;
    // Changes whenever the slot leaves a job or its page: answers and timers of an earlier
    // generation find it changed and do nothing.
    std::uint64_t generation = 0;
    std::unique_ptr<platform::Timer> deadline;
    std::unique_ptr<platform::Timer> poll;
    std::unique_ptr<platform::Timer> settle;
    std::unique_ptr<platform::Download> download;  // the picture's, while it is under way
    bool settled = false;
    bool callPending = false;  // a driver call has not been answered yet
    bool watched = false;      // the page tells of a new preview address
    // The page told of a change while a look was under way: look again at once.
    bool toldMeanwhile = false;
    Text before;  // the preview's address before the click
    // The template page a made picture left loaded, ready for the next job on the same template:
    // the page is filled and clicked again instead of loaded again. Gone when the page loads
    // anything of its own making, when a job fails, and with the page.
    std::optional<Job> ready;
    bool navigated = false;  // the page loaded something of its own since the job's load
    bool reused = false;     // this attempt runs on the page a made picture left
};

class Maker::SlotObserver final : public platform::HiddenPageObserver {
public:
    SlotObserver(Maker& maker, Slot& slot) : maker_(maker), slot_(slot) {}
    void PageLoaded(bool loaded) override { maker_.OnLoaded(slot_, loaded); }
    void RendererGone() override { maker_.OnRendererGone(slot_); }
    void ImageAddressChanged() override { maker_.OnImageAddressChanged(slot_); }

private:
    Maker& maker_;
    Slot& slot_;
};

namespace {

// What an answer or a timer needs to know that the slot still works on the same job.
struct Ticket {
    std::weak_ptr<bool> alive;
    std::uint64_t generation;
};

}  // namespace

// True while the maker lives and the slot is still on the ticket's job. The maker is looked at
// first: the slot dies with it.
template <typename SlotType>
bool Current(const Ticket& ticket, const SlotType& slot) {
    return !ticket.alive.expired() && slot.generation == ticket.generation;
}

Maker::Maker(Services services, Settings settings, ResultHandler onResult, FinishedHandler onFinished)
    : services_(services),
      settings_(settings),
      onResult_(std::move(onResult)),
      onFinished_(std::move(onFinished)),
      alive_(std::make_shared<bool>(true)) {
    if (settings_.pages < 1) settings_.pages = 1;
}

Maker::~Maker() {
    alive_.reset();
    // Pages go before their observers; downloads end with the maker.
    for (auto& slot : slots_) {
        slot->download.reset();
        slot->page.reset();
    }
}

std::size_t Maker::Add(Job job) {
    jobs_.emplace(added_++, std::move(job));
    finishedReported_ = false;
    if (!cancelled_) SchedulePump();
    return added_ - 1;
}

void Maker::SchedulePump() {
    if (pump_) return;
    pump_ = services_.timers.Start(std::chrono::milliseconds(0), [this] {
        pump_.reset();
        Pump();
    });
}

void Maker::Pump() {
    if (cancelled_) return;
    // A job that ends at once (no page) may hear a cancel from its handler: look again each time.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (cancelled_ || next_ >= added_) return;
        if (slots_[i]->step == Step::Idle) StartJob(*slots_[i]);
    }
    while (!cancelled_ && next_ < added_ && slots_.size() < static_cast<std::size_t>(settings_.pages)) {
        slots_.push_back(std::make_unique<Slot>());
        Slot& slot = *slots_.back();
        slot.observer = std::make_unique<SlotObserver>(*this, slot);
        StartJob(slot);
    }
}

void Maker::StartJob(Slot& slot) {
    slot.job = next_++;
    slot.attempts = 0;
    BeginAttempt(slot);
}

// The page already shows this job's template and a picture of other lines: after a click with
// these lines its preview can only change. The same lines again would leave it as it is, so
// those load the page again, as a first job does.
bool Maker::CanReuse(const Slot& slot) const {
    const Job& job = jobs_.at(slot.job);
    return slot.page && slot.ready && slot.attempts == 1 && slot.ready->pageAddress == job.pageAddress &&
           slot.ready->lines != job.lines;
}

void Maker::BeginAttempt(Slot& slot) {
    ++slot.generation;
    ++slot.attempts;
    slot.settled = false;
    slot.callPending = false;
    slot.watched = false;
    slot.toldMeanwhile = false;
    slot.before = Text();
    slot.reused = CanReuse(slot);
    slot.ready.reset();
    slot.navigated = false;
    if (slot.reused) {
        slot.step = Step::Loading;
        OnLoaded(slot, true);
        return;
    }
    if (!slot.page) slot.page = services_.browsers.MakePage(*slot.observer);
    if (!slot.page) {
        End(slot, Failed(Failure::NoPage), false);
        return;
    }
    slot.step = Step::Loading;
    const Ticket ticket{alive_, slot.generation};
    slot.deadline = services_.timers.Start(settings_.bound, [this, &slot, ticket] {
        if (Current(ticket, slot)) OnDeadline(slot);
    });
    slot.page->Open(jobs_.at(slot.job).pageAddress);
}

void Maker::OnLoaded(Slot& slot, bool loaded) {
    if (slot.step != Step::Loading) {
        // A load of the page's own making: what it shows now is no longer the template page.
        slot.navigated = true;
        slot.ready.reset();
        return;
    }
    if (!loaded) {
        End(slot, Failed(Failure::PageDidNotLoad), false);
        return;
    }
    // The bound starts again: the page may take it whole to answer the click.
    const Ticket ticket{alive_, slot.generation};
    slot.deadline = services_.timers.Start(settings_.bound, [this, &slot, ticket] {
        if (Current(ticket, slot)) OnDeadline(slot);
    });
    ReadBefore(slot);
}

void Maker::ReadBefore(Slot& slot) {
    slot.step = Step::ReadingBefore;
    slot.callPending = true;
    const Ticket ticket{alive_, slot.generation};
    // The watch starts before the lines are written: the page's script may change the preview
    // as soon as a field changes, and from the click on at the latest.
    slot.page->WatchImage(Text(kPreview), [this, &slot, ticket](const platform::ImageState& state) {
        if (!Current(ticket, slot)) return;
        slot.callPending = false;
        slot.before = state.src;
        slot.watched = state.watched;
        Fill(slot, 0);
    });
}

void Maker::Fill(Slot& slot, std::size_t field) {
    if (field == kFieldLocators.size()) {
        Click(slot);
        return;
    }
    slot.step = Step::Filling;
    slot.callPending = true;
    const Ticket ticket{alive_, slot.generation};
    slot.page->SetInputValue(Text(kFieldLocators[field]), jobs_.at(slot.job).lines[field],
                             [this, &slot, ticket, field](bool written) {
                                 if (!Current(ticket, slot)) return;
                                 slot.callPending = false;
                                 if (!written) {
                                     End(slot, Failed(Failure::NoField, Text(kFieldLocators[field])), false);
                                     return;
                                 }
                                 Fill(slot, field + 1);
                             });
}

void Maker::Click(Slot& slot) {
    slot.step = Step::Clicking;
    slot.callPending = true;
    const Ticket ticket{alive_, slot.generation};
    slot.page->ClickImage(Text(kMakeButton), [this, &slot, ticket](bool clicked) {
        if (!Current(ticket, slot)) return;
        slot.callPending = false;
        if (!clicked) {
            End(slot, Failed(Failure::NoMakeButton), false);
            return;
        }
        slot.step = Step::WaitingForPreview;
        bool allEmpty = true;
        for (const Text& line : jobs_.at(slot.job).lines) allEmpty = allEmpty && line.empty();
        if (allEmpty) {
            slot.settle = services_.timers.Start(kUnchangedPreviewSettle, [this, &slot, ticket] {
                if (!Current(ticket, slot)) return;
                slot.settled = true;
                LookNowOrAfterTheLook(slot);
            });
        }
        Look(slot);
    });
}

// The new address is the signal, not the picture: the hidden page loads none, and the
// download below is the only request for it.
void Maker::Look(Slot& slot) {
    slot.poll.reset();
    slot.callPending = true;
    slot.toldMeanwhile = false;
    const Ticket ticket{alive_, slot.generation};
    slot.page->ReadImage(Text(kPreview), [this, &slot, ticket](const platform::ImageState& state) {
        if (!Current(ticket, slot)) return;
        slot.callPending = false;
        const bool shown = state.found && !state.src.empty();
        if (shown && (state.src != slot.before || slot.settled)) {
            Fetch(slot, state.src);
            return;
        }
        if (slot.toldMeanwhile) {
            Look(slot);
            return;
        }
        slot.poll = services_.timers.Start(slot.watched ? settings_.watchedPoll : settings_.poll,
                                           [this, &slot, ticket] {
                                               if (Current(ticket, slot)) Look(slot);
                                           });
    });
}

void Maker::LookNowOrAfterTheLook(Slot& slot) {
    if (slot.step != Step::WaitingForPreview) return;
    if (slot.callPending) {
        slot.toldMeanwhile = true;
        return;
    }
    Look(slot);
}

void Maker::OnImageAddressChanged(Slot& slot) {
    // Before the click is answered the look right after it comes anyway.
    if (slot.page) LookNowOrAfterTheLook(slot);
}

void Maker::Fetch(Slot& slot, const Text& address) {
    slot.step = Step::Fetching;
    slot.deadline.reset();
    slot.poll.reset();
    slot.settle.reset();
    const Ticket ticket{alive_, slot.generation};
    platform::DownloadRequest request;
    request.address = address;
    request.agent = Text(texts::kHttpAgent);
    request.headers = web::BuildHeaderBlock({Text(), address, false, Text()});
    request.totalTime = settings_.bound;
    // The download reports later, from the event loop: other slots go on meanwhile, and a cancel
    // ends it by letting it go.
    slot.download =
        services_.downloads.Start(request, [this, &slot, ticket, address](platform::DownloadOutcome outcome) {
            if (Current(ticket, slot)) Fetched(slot, address, std::move(outcome));
        });
}

void Maker::Fetched(Slot& slot, const Text& address, platform::DownloadOutcome outcome) {
    slot.download.reset();
    const int status = outcome.status;
    if (status != 0 && (status < 200 || status > 299)) {
        End(slot, Failed(Failure::DownloadFailed, StatusLine(outcome), address), false);
        return;
    }
    if (!outcome.body || outcome.body->empty()) {
        End(slot, Failed(Failure::DownloadFailed, {}, address), false);
        return;
    }
    Bytes picture = std::move(*outcome.body);
    // A page from a proxy or a login wall is no picture, whatever its status: it is never made.
    if (picture::SniffPictureFormat(picture) == picture::PictureFormat::Unknown) {
        End(slot, Failed(Failure::NotAPicture, {}, address), false);
        return;
    }
    Result made;
    made.pictureAddress = address;
    made.picture = std::move(picture);
    End(slot, std::move(made), false);
}

void Maker::OnDeadline(Slot& slot) {
    // A page that still owes an answer is stuck (an endless script, say): it would hold the
    // next job too, so it is replaced.
    const bool stuck = slot.callPending;
    switch (slot.step) {
        case Step::Loading:
            End(slot, Failed(Failure::PageDidNotLoad), true);
            return;
        case Step::WaitingForPreview:
            // A page that was only filled again gets one fresh load before the job fails.
            if (slot.reused && !stuck) {
                slot.reused = false;
                --slot.attempts;
                BeginAttempt(slot);
                return;
            }
            End(slot, Failed(Failure::NoPreview), stuck);
            return;
        case Step::ReadingBefore:
        case Step::Filling:
        case Step::Clicking:
            End(slot, Failed(Failure::PageUnanswering), true);
            return;
        case Step::Idle:
        case Step::Fetching:
            return;
    }
}

void Maker::OnRendererGone(Slot& slot) {
    // The dead page answers nothing more: a new one takes its place. A download already under
    // way needs the page no longer and goes on.
    slot.page.reset();
    if (slot.step == Step::Idle || slot.step == Step::Fetching) return;
    ++slot.generation;
    if (slot.attempts < kAttemptsPerJob) {
        BeginAttempt(slot);
        return;
    }
    End(slot, Failed(Failure::RendererGone), true);
}

void Maker::End(Slot& slot, Result result, bool replacePage) {
    ++slot.generation;
    slot.step = Step::Idle;
    slot.deadline.reset();
    slot.poll.reset();
    slot.settle.reset();
    slot.download.reset();
    slot.callPending = false;
    if (replacePage) slot.page.reset();
    if (result.Made() && slot.page && !slot.navigated) slot.ready = std::move(jobs_.at(slot.job));
    ++ended_;
    jobs_.erase(slot.job);
    result.job = slot.job;
    const std::weak_ptr<bool> alive = alive_;
    if (onResult_) onResult_(result);
    if (alive.expired() || cancelled_) return;
    // The next job starts from the event loop, not inside this answer.
    SchedulePump();
    CheckFinished();
}

void Maker::CheckFinished() {
    if (finishedReported_ || cancelled_ || ended_ < added_) return;
    finishedReported_ = true;
    // No work is left: the pages and their renderer processes go; a job added later makes new ones.
    for (auto& slot : slots_) {
        slot->page.reset();
        slot->ready.reset();
    }
    if (onFinished_) onFinished_();
}

void Maker::Cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    pump_.reset();
    jobs_.clear();
    for (auto& slot : slots_) {
        ++slot->generation;
        slot->step = Step::Idle;
        slot->deadline.reset();
        slot->poll.reset();
        slot->settle.reset();
        slot->download.reset();  // its connection closes now, and it never reports
        slot->page.reset();
    }
    if (!finishedReported_) {
        finishedReported_ = true;
        if (onFinished_) onFinished_();
    }
}

}  // namespace plakaru::maker
