// The start-up scenarios (tests/scenarios/startup_scenarios.cpp) on the real Windows form,
// message loop and message boxes. The test's user acts from a thread timer, which runs inside
// whatever message loop is running.

#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_form.h"
#include "backends/win32/win32_message_boxes.h"
#include "backends/win32/windows_api.h"
#include "scenarios/startup_scenarios.h"
#include "window_user.h"

namespace plakaru::testing {
namespace {

BOOL CALLBACK FindMessageBox(HWND window, LPARAM result) {
    if (!IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

class Win32StartUp final : public StartUpBackend {
public:
    ~Win32StartUp() override { StopBeating(); }

    platform::Form& Form() override { return form_; }
    platform::EventLoop& Events() override { return events_; }
    platform::MessageBoxes& Messages() override { return messages_; }

    void StartBeating(std::function<void()> beat) override {
        StopBeating();
        beat_ = std::move(beat);
        beating_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &Beat);
    }
    void StopBeating() override {
        if (timer_ != 0) KillTimer(nullptr, timer_);
        timer_ = 0;
        if (beating_ == this) beating_ = nullptr;
    }

    std::optional<Box> NewMessageBox() override {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&box));
        if (box == nullptr || box == lastBox_) return std::nullopt;
        lastBox_ = box;
        const bool plainOk = GetDlgItem(box, IDOK) != nullptr && GetDlgItem(box, IDCANCEL) == nullptr;
        const HWND textControl = GetDlgItem(box, 0xFFFF);
        return Box{textControl ? TextOf(textControl) : "", plainOk};
    }
    void ConfirmMessageBox() override {
        if (IsWindow(lastBox_)) PostMessageW(GetDlgItem(lastBox_, IDOK), BM_CLICK, 0, 0);
    }

    void CloseWindow(std::string_view window) override {
        if (HWND top = form_.WindowHandle(window)) PostMessageW(top, WM_CLOSE, 0, 0);
    }

private:
    static void CALLBACK Beat(HWND, UINT, UINT_PTR, DWORD) {
        if (beating_ != nullptr) beating_->beat_();
    }
    static inline Win32StartUp* beating_ = nullptr;  // the backend whose beat runs

    platform::win32::Win32EventLoop events_;
    platform::win32::Win32MessageBoxes messages_{events_};
    platform::win32::Win32Form form_{Text("about:blank")};
    std::function<void()> beat_;
    UINT_PTR timer_ = 0;
    HWND lastBox_ = nullptr;
};

}  // namespace

std::unique_ptr<StartUpBackend> MakeStartUpBackend() {
    return std::make_unique<Win32StartUp>();
}

}  // namespace plakaru::testing
