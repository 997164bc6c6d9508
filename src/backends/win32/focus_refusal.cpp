#include "backends/win32/focus_refusal.h"

#include <algorithm>
#include <vector>

namespace plakaru::platform::win32 {

// The thread's CBT hook and the windows it refuses.
class FocusRefusal::ThreadHook {
public:
    ThreadHook() : hook_(::SetWindowsHookExW(WH_CBT, &Answer, nullptr, ::GetCurrentThreadId())) {}
    ~ThreadHook() {
        if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
    }
    ThreadHook(const ThreadHook&) = delete;
    ThreadHook& operator=(const ThreadHook&) = delete;

    // The calling thread's hook, made when the thread has none.
    static std::shared_ptr<ThreadHook> OfThisThread() {
        std::shared_ptr<ThreadHook> hook = current_.lock();
        if (!hook) {
            hook = std::make_shared<ThreadHook>();
            current_ = hook;
        }
        return hook;
    }

    void Refuse(HWND window) { windows_.push_back(window); }
    void StopRefusing(HWND window) {
        const auto at = std::find(windows_.begin(), windows_.end(), window);
        if (at != windows_.end()) windows_.erase(at);
    }

private:
    // Whether `window` is one of the refused windows or lies inside one.
    [[nodiscard]] bool Refuses(HWND window) const {
        const HWND desktop = ::GetDesktopWindow();
        for (HWND at = window; at != nullptr && at != desktop; at = ::GetAncestor(at, GA_PARENT)) {
            if (std::find(windows_.begin(), windows_.end(), at) != windows_.end()) return true;
        }
        return false;
    }

    // For HCBT_SETFOCUS and HCBT_ACTIVATE, wParam is the window that would gain the focus or
    // the activation; a non-zero answer prevents it.
    static LRESULT CALLBACK Answer(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_SETFOCUS || code == HCBT_ACTIVATE) {
            const std::shared_ptr<ThreadHook> hook = current_.lock();
            if (hook && hook->Refuses(reinterpret_cast<HWND>(wParam))) return 1;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // How the hook's answer finds the windows of its thread.
    static thread_local std::weak_ptr<ThreadHook> current_;

    HHOOK hook_;
    std::vector<HWND> windows_;
};

thread_local std::weak_ptr<FocusRefusal::ThreadHook> FocusRefusal::ThreadHook::current_;

FocusRefusal::FocusRefusal(HWND window) : window_(window), hook_(ThreadHook::OfThisThread()) {
    hook_->Refuse(window_);
}

FocusRefusal::~FocusRefusal() {
    hook_->StopRefusing(window_);
}

}  // namespace plakaru::platform::win32
