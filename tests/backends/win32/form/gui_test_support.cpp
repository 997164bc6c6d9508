#include "gui_test_support.h"

#include <objidl.h>

#include <algorithm>
#include <map>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
#include <gtest/gtest.h>

#include "platform/gbk_codec.h"
#include "backends/win32/control_builder.h"

namespace plakaru::testing {

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)),
                                  QS_ALLINPUT);
    }
    return true;
}

Text Gbk(std::string_view utf8) {
    return Text(platform::Utf8ToGbk(utf8));
}

std::wstring Wide(std::string_view utf8) {
    return platform::win32::DesignText(utf8);
}

std::wstring ShownText(HWND window) {
    return platform::win32::WindowText(window);
}

namespace {

std::map<UINT_PTR, std::function<void()>>& OneShots() {
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

void CALLBACK RunOneShot(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto it = OneShots().find(id);
    if (it == OneShots().end()) return;
    const std::function<void()> action = std::move(it->second);
    OneShots().erase(it);
    action();
}

}  // namespace

OneShot::OneShot(unsigned milliseconds, std::function<void()> action) {
    id_ = SetTimer(nullptr, 0, milliseconds, &RunOneShot);
    OneShots()[id_] = std::move(action);
}

OneShot::~OneShot() {
    KillTimer(nullptr, id_);
    OneShots().erase(id_);
}

}  // namespace plakaru::testing

// GDI+ runs for the whole test program, as it does for the program: window icons need it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    const int status = RUN_ALL_TESTS();
    Gdiplus::GdiplusShutdown(token);
    return status;
}
