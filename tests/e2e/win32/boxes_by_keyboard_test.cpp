// The start-up's message boxes confirmed with the keyboard, as a user does, under a window
// manager. The box that follows a confirmed one must stay until it is confirmed itself:
// - after a short press (down, and up a moment later) through the system's input (SendInput);
// - after a press held into the keyboard's repeat, when the expiry box comes up while the key is
//   still down. A held key sends WM_KEYDOWN again after the repeat delay, with bit 30 of lParam
//   set ("the key is down before the message is sent"). This press goes through the display's
//   own keyboard (xdotool, which Wine starts as the Unix program it is), whose repeat delay is
//   660 ms: Wine forgets a key pressed through SendInput whenever a window is activated, so such
//   a press would reach the new box as a fresh one, which a real keyboard never sends.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/layouts.h"
#include "app/startup.h"
#include "fakes/fake_platform.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_form.h"
#include "backends/win32/win32_message_boxes.h"
#include "backends/win32/windows_api.h"
#include "win32_program_parts.h"
#include "window_user.h"

namespace plakaru::testing {
namespace {

constexpr auto M = kMainWindow;
constexpr DWORD kShortPress = 120;           // ms between the key's press and its release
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

// How long the user holds Enter; a long hold goes through the display's keyboard.
struct KeyPress {
    DWORD heldMs = kShortPress;
};
constexpr DWORD kHeldIntoRepeat = 900;  // past the display's repeat delay

// Presses Enter as a user's keyboard does, apart from the program's thread. False when the
// press could not be made.
bool Press(KeyPress press) {
    if (press.heldMs <= kShortPress) {
        PressEnter(true);
        Sleep(press.heldMs);
        PressEnter(false);
        return true;
    }
    wchar_t command[160];
    swprintf(command, 160, L"Z:\\usr\\bin\\xdotool keydown Return sleep %.3f keyup Return", press.heldMs / 1000.0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Wine's handle of a Unix program does not tell when it ends: the press lasts its hold.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    Sleep(press.heldMs + 200);
    return true;
}

class BoxesByKeyboard : public ::testing::Test, public Win32ProgramParts {
public:
    // Each new box: wait until it is in front, look at it for a while (it must stay), then press
    // Enter and release it a moment later.
    void Watch() {
        const ULONGLONG now = GetTickCount64();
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
        if (keyboard.joinable()) keyboard.join();
        keyboard = std::thread([this] {
            if (!Press(press)) pressFailed = true;
        });
    }

    int Run(KeyPress how) {
        press = how;
        handlers.checkVersion = [this] {
            // The version page's download: the loop runs meanwhile.
            auto timer = events.CreateWaitableTimer();
            timer->Set(-300 * 10000);
            while (events.WaitForTimerOrInput(*timer) == platform::WaitResult::Input)
                events.ProcessPendingEvents();
            form.SetText({M, "编辑框_公告"}, Text("notice"));
            messages.Show(Text("expired"), Text(""));
            // The program ends right after this box, before the watcher could see it go: whether
            // it went by its own Enter is told here.
            if (!pressed) vanished.push_back("expired");
            form.DestroyWindow(M);  // the program ends after this box
        };
        running = this;
        const UINT_PTR watcher = SetTimer(nullptr, 0, 20, &WatchRunningTest);
        const int status = app::RunProgram(ctx, handlers);
        KillTimer(nullptr, watcher);
        running = nullptr;
        if (keyboard.joinable()) keyboard.join();
        return status;
    }


    HWND box = nullptr;
    bool pressed = false;
    ULONGLONG seenAt = 0;
    KeyPress press;
    std::thread keyboard;
    std::atomic<bool> pressFailed = false;
    std::vector<std::string> shown;       // each box's text, in order
    std::vector<std::string> vanished;    // boxes that went before their Enter
    std::vector<std::string> notInFront;  // boxes the window manager did not bring forward
};

void CALLBACK WatchRunningTest(HWND, UINT, UINT_PTR, DWORD) {
    running->Watch();
}

const std::vector<std::string> kBoxes = {"初始完成-点击确认-开始同步所需数据", "同步信息完成-马上进入", "expired"};

TEST_F(BoxesByKeyboard, EachBoxStaysUntilItsOwnEnter) {
    EXPECT_EQ(Run({}), 0);
    EXPECT_FALSE(pressFailed);
    EXPECT_EQ(shown, kBoxes);
    EXPECT_EQ(vanished, std::vector<std::string>{});
    EXPECT_EQ(notInFront, std::vector<std::string>{});
}

// Enter held past the repeat delay: the expiry box comes up 300 ms after the second box went,
// and the key's repeats that follow must not confirm it.
TEST_F(BoxesByKeyboard, AnEnterHeldIntoItsRepeatConfirmsOnlyItsOwnBox) {
    EXPECT_EQ(Run({kHeldIntoRepeat}), 0);
    ASSERT_FALSE(pressFailed) << "xdotool could not press the display's Enter key";
    EXPECT_EQ(shown, kBoxes);
    EXPECT_EQ(vanished, std::vector<std::string>{});
}

}  // namespace
}  // namespace plakaru::testing
