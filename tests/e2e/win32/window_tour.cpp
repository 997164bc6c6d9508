// Walks the program to both of its windows as a user would and saves what the screen shows of
// them: loading.bmp (behind the first message), message.bmp (the first message) and main.bmp
// (the main window with the catalogue loaded). With --hold SECONDS it keeps the program at its
// main window that long after saying "main window" on standard output, for a memory reading.
// usage: plakaru_window_tour PROGRAM OUTPUT_FOLDER [--hold SECONDS]

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "window_user.h"
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace plakaru::testing;
using namespace std::chrono_literals;

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "plakaru_window_tour: %s\n", what);
    return 1;
}

// Lets the windows paint what they were just given before the screen is read.
void LetPaint() {
    std::this_thread::sleep_for(1500ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5)
        return Fail("usage: plakaru_window_tour PROGRAM OUTPUT_FOLDER [--hold SECONDS]");
    const std::wstring folder = WindowsPath(argv[2]) + L"\\";
    const int holdSeconds = argc == 5 ? std::atoi(argv[4]) : 0;

    const SiteSettingsFile settings;  // the demo site, on the port with_demo_site.sh got
    if (!settings.Placed())
        return Fail("no demo site to name in the settings file (run through with_demo_site.sh)");
    ProgramUser user(WindowsPath(argv[1]));
    if (!user.Started()) return Fail("the program did not start");

    auto first = user.WaitForMessageBox(60s);
    if (!first) return Fail("no first message");
    const HWND loading =
        user.WaitForWindow([](HWND w) { return ClassOf(w) != "#32770" && TextOf(w).empty(); }, 10s);
    LetPaint();
    if (loading == nullptr || !CaptureWindow(loading, folder + L"loading.bmp"))
        return Fail("no loading window");
    CaptureWindow(first->window, folder + L"message.bmp");
    ProgramUser::Confirm(*first);

    auto second = user.WaitForMessageBox(60s, first->window);
    if (!second) return Fail("no second message");
    ProgramUser::Confirm(*second);

    const HWND main = user.WaitForWindow([](HWND w) { return TextOf(w) == "Tarvix<Plakaru>"; }, 60s);
    if (main == nullptr) return Fail("no main window");
    const bool loaded = WaitUntil(
        [&] {
            for (HWND child : Descendants(main))
                if (ClassOf(child) == "SysListView32" && SendMessageW(child, LVM_GETITEMCOUNT, 0, 0) > 0)
                    return true;
            return false;
        },
        60s);
    if (!loaded) return Fail("the catalogue did not arrive");
    LetPaint();
    if (!CaptureWindow(main, folder + L"main.bmp")) return Fail("the main window could not be read");

    std::printf("main window\n");
    std::fflush(stdout);
    if (holdSeconds > 0) std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));

    // Every template at once, from the button beside 保存 (here no page loads: each says why).
    for (HWND child : Descendants(main)) {
        if (ClassOf(child) == "Button" && TextOf(child) == "所有模板(&T)…")
            PostMessageW(child, BM_CLICK, 0, 0);
    }
    const HWND gallery = user.WaitForWindow([](HWND w) { return TextOf(w) == "所有模板"; }, 60s);
    if (gallery == nullptr) return Fail("the button opened no gallery");
    WaitUntil(
        [&] {
            for (HWND child : Descendants(gallery))
                if (ClassOf(child) == "Static" && TextOf(child).starts_with("全部完成")) return true;
            return false;
        },
        60s);
    LetPaint();
    if (!CaptureWindow(gallery, folder + L"gallery.bmp")) return Fail("the gallery could not be read");
    PostMessageW(gallery, WM_CLOSE, 0, 0);
    WaitUntil([&] { return !IsWindow(gallery); }, 10s);

    PostMessageW(main, WM_CLOSE, 0, 0);
    const auto status = user.WaitForExit(60s);
    if (!status) return Fail("the program did not end");
    std::printf("exit status %lu\n", static_cast<unsigned long>(*status));
    return *status == 0 ? 0 : 1;
}
