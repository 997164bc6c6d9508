#include "fakes/fake_hidden_browsers.h"

#include <algorithm>

namespace plakaru::fakes {

namespace {

class FakeTimer : public platform::Timer {
public:
    explicit FakeTimer(std::shared_ptr<bool> armed) : armed_(std::move(armed)) {}
    ~FakeTimer() override { *armed_ = false; }

private:
    std::shared_ptr<bool> armed_;
};

// Answers arrive this long after the call, from the timers, never inside the call.
constexpr std::chrono::milliseconds kAnswerTime{1};

class FakePage : public platform::HiddenPage {
public:
    FakePage(FakeHiddenBrowsers& browsers, platform::HiddenPageObserver& observer)
        : browsers_(browsers), observer_(observer), alive_(std::make_shared<bool>(true)) {
        ++browsers_.made;
        ++browsers_.live;
        browsers_.mostLive = std::max(browsers_.mostLive, browsers_.live);
    }
    ~FakePage() override {
        *alive_ = false;
        --browsers_.live;
    }

    void Open(const Text& address) override {
        ++browsers_.opens;
        address_ = std::string(address.view());
        loaded_ = false;
        lines_.assign(4, std::string());
        const FakePageBehaviour& page = Behaviour();
        preview_ = FakeHiddenBrowsers::PictureAddress(address_, lines_, page.pictureHost);
        watching_ = false;  // a new document has no watch
        Later(page.loadTime, [this, loads = page.loads] {
            loaded_ = loads;
            observer_.PageLoaded(loads);
        });
    }

    void SetInputValue(const Text& locator, const Text& value, std::function<void(bool)> done) override {
        const std::string field(locator.view());
        Answer([this, field, value = std::string(value.view()), done = std::move(done)] {
            const bool found = loaded_ && field != Behaviour().missingField && field.starts_with("Id==text");
            if (found) lines_[static_cast<std::size_t>(field.back() - '1')] = value;
            done(found);
        });
    }

    void ClickImage(const Text& locator, std::function<void(bool)> done) override {
        const std::string name(locator.view());
        Answer([this, name, done = std::move(done)] {
            const FakePageBehaviour& page = Behaviour();
            const bool found = loaded_ && page.hasMakeButton && name == "btnmake";
            if (found) Clicked();
            done(found);
        });
    }

    void ReadImage(const Text& locator, std::function<void(const platform::ImageState&)> done) override {
        ++browsers_.reads;
        const std::string name(locator.view());
        Answer([this, name, done = std::move(done)] { done(StateOf(name)); });
    }

    void WatchImage(const Text& locator, std::function<void(const platform::ImageState&)> done) override {
        const std::string name(locator.view());
        Answer([this, name, done = std::move(done)] {
            platform::ImageState state = StateOf(name);
            watching_ = state.found && Behaviour().watches;
            state.watched = watching_;
            done(state);
        });
    }

private:
    const FakePageBehaviour& Behaviour() { return browsers_.BehaviourOf(address_); }

    // No picture ever loads in a hidden page.
    platform::ImageState StateOf(const std::string& name) const {
        platform::ImageState state;
        if (loaded_ && name == "previewimg") state = {true, Text(preview_), false};
        return state;
    }

    void Later(std::chrono::milliseconds after, std::function<void()> action) {
        // The page's own liveness guards the action.
        browsers_.timers().After(after, [alive = alive_, action = std::move(action)] {
            if (*alive) action();
        });
    }

    void Answer(std::function<void()> answer) {
        if (loaded_ && !Behaviour().answers) return;  // the page is stuck
        Later(kAnswerTime, std::move(answer));
    }

    void Clicked() {
        browsers_.clicked.push_back(address_);
        FakePageBehaviour& page = browsers_.BehaviourOf(address_);
        if (page.rendererDeathsAfterClick > 0) {
            --page.rendererDeathsAfterClick;
            Later(page.previewTime / 2, [this] {
                loaded_ = false;
                observer_.RendererGone();
            });
            return;
        }
        if (!page.showsPreview) return;
        const std::string next = FakeHiddenBrowsers::PictureAddress(address_, lines_, page.pictureHost);
        Later(page.previewTime, [this, next] {
            if (preview_ == next) return;
            preview_ = next;
            // The word comes from the page's own event loop, a little after the change.
            if (watching_) Later(kAnswerTime, [this] { observer_.ImageAddressChanged(); });
        });
    }

    FakeHiddenBrowsers& browsers_;
    platform::HiddenPageObserver& observer_;
    std::shared_ptr<bool> alive_;
    std::string address_;
    bool loaded_ = false;
    std::vector<std::string> lines_;
    std::string preview_;
    bool watching_ = false;  // the document shown now watches its preview
};

}  // namespace

std::unique_ptr<platform::Timer> FakeTimers::Start(std::chrono::milliseconds after,
                                                   std::function<void()> due) {
    auto armed = std::make_shared<bool>(true);
    pending_.emplace(std::make_pair(now_ + after, sequence_++), Entry{std::move(due), armed});
    return std::make_unique<FakeTimer>(armed);
}

void FakeTimers::After(std::chrono::milliseconds after, std::function<void()> due) {
    pending_.emplace(std::make_pair(now_ + after, sequence_++),
                     Entry{std::move(due), std::make_shared<bool>(true)});
}

bool FakeTimers::RunNext(std::chrono::milliseconds until) {
    while (!pending_.empty()) {
        auto first = pending_.begin();
        if (first->first.first > until) return false;
        Entry entry = std::move(first->second);
        now_ = std::max(now_, first->first.first);
        pending_.erase(first);
        if (!*entry.armed) continue;
        *entry.armed = false;
        entry.due();
        return true;
    }
    return false;
}

void FakeTimers::RunFor(std::chrono::milliseconds span) {
    const auto until = now_ + span;
    while (RunNext(until)) {
    }
    now_ = until;
}

void FakeTimers::RunUntilIdle(std::chrono::milliseconds limit) {
    const auto until = now_ + limit;
    while (RunNext(until)) {
    }
}

std::unique_ptr<platform::HiddenPage> FakeHiddenBrowsers::MakePage(platform::HiddenPageObserver& observer) {
    if (refuse) return nullptr;
    return std::make_unique<FakePage>(*this, observer);
}

std::string FakeHiddenBrowsers::PictureAddress(const std::string& pageAddress,
                                               const std::vector<std::string>& lines,
                                               const std::string& host) {
    const std::size_t pathStart = pageAddress.find('/', pageAddress.find("//") + 2);
    std::string address =
        "http://" + host + (pathStart == std::string::npos ? "/" : pageAddress.substr(pathStart));
    for (const std::string& line : lines) address += "/" + line;
    return address;
}

}  // namespace plakaru::fakes
