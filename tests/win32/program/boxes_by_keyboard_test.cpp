// The start-up's message boxes confirmed with the keyboard, as a user does: a real Enter key
// press (down, and up a moment later) through the system's input, under a window manager. The
// box that follows a confirmed one must stay until it is confirmed itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/layouts.h"
#include "app/startup.h"
#include "fakes/fake_platform.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_form.h"
#include "platform/win32/win32_message_boxes.h"
#include "platform/win32/windows_api.h"
#include "win32_program_parts.h"
#include "window_user.h"

namespace plakaru::testing {
namespace {

constexpr auto M = kMainWindow;
constexpr ULONGLONG kKeyHeld = 120;          // ms between the key's press and its release
constexpr ULONGLONG kMustStay = 1500;        // ms a box must stay before it is confirmed
constexpr ULONGLONG kForegroundWait = 3000;  // ms the window manager has to bring a box forward

class BoxesByKeyboard;
BoxesByKeyboard* running = nullptr;
void CALLBACK WatchRunningTest(HWND, UINT, UINT_PTR, DWORD);

BOOL CALLBACK FindMessageBox(HWND window, LPARAM result) {
    if (!IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

void PressEnter(bool down) {
    INPUT key{};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_RETURN;
    key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));
    key.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof(key));
}

class BoxesByKeyboard : public ::testing::Test, public Win32ProgramParts {
public:
    // Each new box: wait until it is in front, look at it for a while (it must stay), then press
    // Enter and release it a moment later.
    void Watch() {
        const ULONGLONG now = GetTickCount64();
        if (releaseAt != 0 && now >= releaseAt) {
            releaseAt = 0;
            PressEnter(false);
        }
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&found));
        if (found != box) {
            if (box != nullptr && !pressed) vanished.push_back(TextOf(GetDlgItem(box, 0xFFFF)));
            box = found;
            pressed = false;
            seenAt = now;
            if (box != nullptr) shown.push_back(TextOf(GetDlgItem(box, 0xFFFF)));
        }
        if (box == nullptr || pressed || now < seenAt + kMustStay) return;
        if (GetForegroundWindow() != box) {
            if (now < seenAt + kMustStay + kForegroundWait) return;
            notInFront.push_back(TextOf(GetDlgItem(box, 0xFFFF)));
            SetForegroundWindow(box);
        }
        pressed = true;
        PressEnter(true);
        releaseAt = now + kKeyHeld;
    }

    int Run() {
        handlers.checkVersion = [this] {
            // The version page's download: the loop runs meanwhile.
            auto timer = events.CreateWaitableTimer();
            timer->Set(-300 * 10000);
            while (events.WaitForTimerOrInput(*timer) == platform::WaitResult::Input)
                events.ProcessPendingEvents();
            form.SetText({M, "编辑框_公告"}, Text("notice"));
            messages.Show(Text("expired"), Text(""));
            form.DestroyWindow(M);  // the program ends after this box
        };
        running = this;
        const UINT_PTR watcher = SetTimer(nullptr, 0, 20, &WatchRunningTest);
        const int status = app::RunProgram(ctx, handlers);
        KillTimer(nullptr, watcher);
        running = nullptr;
        if (releaseAt != 0) PressEnter(false);
        return status;
    }


    HWND box = nullptr;
    bool pressed = false;
    ULONGLONG seenAt = 0;
    ULONGLONG releaseAt = 0;
    std::vector<std::string> shown;       // each box's text, in order
    std::vector<std::string> vanished;    // boxes that went before their Enter
    std::vector<std::string> notInFront;  // boxes the window manager did not bring forward
};

void CALLBACK WatchRunningTest(HWND, UINT, UINT_PTR, DWORD) {
    running->Watch();
}

TEST_F(BoxesByKeyboard, EachBoxStaysUntilItsOwnEnter) {
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {"初始完成-点击确认-开始同步所需数据", "同步信息完成-马上进入",
                                               "expired"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(vanished, std::vector<std::string>{});
    EXPECT_EQ(notInFront, std::vector<std::string>{});
}

}  // namespace
}  // namespace plakaru::testing
