#include "backends/win32/win32_hidden_pages.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include "backends/win32/browser_host.h"
#include "backends/win32/focus_refusal.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_page_driver.h"
#include "backends/win32/window_owner.h"

namespace plakaru::platform::win32 {

namespace {

constexpr wchar_t kPageWindowClass[] = L"Plakaru.HiddenPage";
constexpr wchar_t kTimersWindowClass[] = L"Plakaru.Timers";
constexpr UINT kAnswerMessage = WM_APP + 0x51;
// The page's size as the generator lays it out; nobody sees it.
constexpr RECT kPageBounds{0, 0, 800, 600};

ScriptAnswer Call(BrowserHost& host, const std::wstring& script, const PageCall& call) {
    return host.Browser() != nullptr ? CallDriverScript(*host.Browser(), script, call) : ScriptAnswer();
}

bool IsTrue(const ScriptAnswer& answer) {
    return std::holds_alternative<bool>(answer) && std::get<bool>(answer);
}

class Win32HiddenPage final : public HiddenPage {
public:
    explicit Win32HiddenPage(HiddenPageObserver& observer) : observer_(observer), script_(DriverScript()) {}
    ~Win32HiddenPage() override {
        answers_.clear();
        host_.reset();
        if (window_ != nullptr) ::DestroyWindow(window_);
    }
    Win32HiddenPage(const Win32HiddenPage&) = delete;
    Win32HiddenPage& operator=(const Win32HiddenPage&) = delete;

    // The hidden host window and the control in it; false when there is no control.
    bool Create() {
        RegisterWindowClassOnce(kPageWindowClass, &Win32HiddenPage::Procedure);
        // A pop-up that is never shown, owned by nobody: no taskbar button, no activation by a
        // click.
        ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPageWindowClass, L"", WS_POPUP, 0, 0,
                          kPageBounds.right, kPageBounds.bottom, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                          this);
        if (window_ == nullptr) return false;
        // Nor by the page: a field it focuses never makes this window the active one.
        focusRefusal_.emplace(window_);
        // The page loads no pictures, and tells of its preview's new address through
        // window.external; the word reaches the observer from the message loop.
        host_ = BrowserHost::CreateUnseen(
            window_, kPageBounds,
            [this](bool loaded) { Answer([this, loaded] { observer_.PageLoaded(loaded); }); },
            [this] { Answer([this] { observer_.ImageAddressChanged(); }); });
        return host_ != nullptr;
    }

    void Open(const Text& address) override {
        if (host_) host_->Navigate(GbkToWide(address.view()));
    }

    void SetInputValue(const Text& locator, const Text& value, std::function<void(bool)> done) override {
        const bool set = IsTrue(Call(*host_, script_, hidden_page_calls::SetInputValue(locator, value)));
        Answer([done = std::move(done), set] { done(set); });
    }

    void ClickImage(const Text& locator, std::function<void(bool)> done) override {
        const bool clicked = IsTrue(Call(*host_, script_, hidden_page_calls::ClickImage(locator)));
        Answer([done = std::move(done), clicked] { done(clicked); });
    }

    void ReadImage(const Text& locator, std::function<void(const ImageState&)> done) override {
        ImageState state;
        const ScriptAnswer answer = Call(*host_, script_, hidden_page_calls::ReadImage(locator));
        const auto* text = std::get_if<std::wstring>(&answer);
        if (const auto parsed = text != nullptr ? ParseImageStateText(*text) : std::nullopt) {
            state.found = parsed->found;
            state.loaded = parsed->loaded;
            state.src = Text(WideToGbk(parsed->src));
        }
        Answer([done = std::move(done), state] { done(state); });
    }

    void WatchImage(const Text& locator, std::function<void(const ImageState&)> done) override {
        ImageState state;
        const ScriptAnswer answer = Call(*host_, script_, hidden_page_calls::WatchImage(locator));
        const auto* text = std::get_if<std::wstring>(&answer);
        if (const auto parsed = text != nullptr ? ParseWatchedImageText(*text) : std::nullopt) {
            state.found = parsed->image.found;
            state.loaded = parsed->image.loaded;
            state.src = Text(WideToGbk(parsed->image.src));
            state.watched = parsed->watched;
        }
        Answer([done = std::move(done), state] { done(state); });
    }

private:
    // Queues an answer; the page's window hands it over from the message loop. Queued answers
    // go with the page.
    void Answer(std::function<void()> answer) {
        answers_.push_back(std::move(answer));
        ::PostMessageW(window_, kAnswerMessage, 0, 0);
    }

    void HandOverAnswer() {
        if (answers_.empty()) return;
        const std::function<void()> answer = std::move(answers_.front());
        answers_.pop_front();
        answer();  // may destroy the page: nothing of it is touched after this
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* page = WindowOwner<Win32HiddenPage>(window, message, lParam);
        if (page == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCCREATE) page->window_ = window;
        if (message == WM_NCDESTROY) {
            page->window_ = nullptr;
            page->focusRefusal_.reset();
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        if (message == kAnswerMessage) {
            page->HandOverAnswer();
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HiddenPageObserver& observer_;
    std::wstring script_;
    HWND window_ = nullptr;
    std::optional<FocusRefusal> focusRefusal_;  // for the window's life
    std::unique_ptr<BrowserHost> host_;
    std::deque<std::function<void()>> answers_;
};

}  // namespace

std::unique_ptr<HiddenPage> Win32HiddenBrowsers::MakePage(HiddenPageObserver& observer) {
    if (!hasHtmlEngine_) hasHtmlEngine_ = SystemHasHtmlEngine();
    if (!*hasHtmlEngine_) return nullptr;
    auto page = std::make_unique<Win32HiddenPage>(observer);
    if (!page->Create()) return nullptr;
    return page;
}

class Win32Timers::OneShot final : public Timer {
public:
    OneShot(Win32Timers& timers, UINT_PTR id) : timers_(timers), id_(id) {}
    ~OneShot() override { timers_.Cancel(id_); }
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;

private:
    Win32Timers& timers_;
    UINT_PTR id_;
};

Win32Timers::Win32Timers() {
    RegisterWindowClassOnce(kTimersWindowClass, &Win32Timers::Procedure);
    window_ = ::CreateWindowExW(0, kTimersWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), this);
}

Win32Timers::~Win32Timers() {
    pending_.clear();
    if (window_ != nullptr) ::DestroyWindow(window_);
}

std::unique_ptr<Timer> Win32Timers::Start(std::chrono::milliseconds after, std::function<void()> due) {
    const UINT_PTR id = nextId_++;
    pending_[id] = std::move(due);
    // The shortest period the system keeps is USER_TIMER_MINIMUM; 0 means "at the next pass".
    const auto ms = static_cast<UINT>(std::clamp<long long>(after.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    if (window_ == nullptr || ::SetTimer(window_, id, ms, nullptr) == 0) pending_.erase(id);
    return std::make_unique<OneShot>(*this, id);
}

void Win32Timers::Cancel(UINT_PTR id) {
    if (pending_.erase(id) > 0 && window_ != nullptr) ::KillTimer(window_, id);
}

void Win32Timers::Fire(UINT_PTR id) {
    ::KillTimer(window_, id);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    const std::function<void()> due = std::move(it->second);
    pending_.erase(it);
    due();
}

LRESULT CALLBACK Win32Timers::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* timers = WindowOwner<Win32Timers>(window, message, lParam);
    if (timers != nullptr && message == WM_TIMER) {
        timers->Fire(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    if (timers != nullptr && message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace plakaru::platform::win32
