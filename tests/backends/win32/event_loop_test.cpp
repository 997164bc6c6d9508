// PumpingWait on the Windows message loop: real waitable timers, real window messages.

#include "backends/win32/win32_event_loop.h"
#include "backends/win32/window_owner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "fakes/fake_platform.h"
#include "picture/pumping_wait.h"

namespace plakaru::platform::win32 {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The system's clock, which also tells another thread once it has been read: PumpingWait reads
// it right before it starts to wait.
class WatchedClock : public Clock {
public:
    [[nodiscard]] SteadyClock::time_point Now() const override {
        std::call_once(firstRead_, [this] { read_.set_value(); });
        return SteadyClock::now();
    }
    void WaitUntilRead() const { wasRead_.wait(); }

private:
    mutable std::once_flag firstRead_;
    mutable std::promise<void> read_;
    std::shared_future<void> wasRead_ = read_.get_future().share();
};

// A message-only window whose messages run the handler: the stand-in for a window's events.
class HandlerWindow {
public:
    explicit HandlerWindow(std::function<void(UINT)> handler) : handler_(std::move(handler)) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &HandlerWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PlakaruTestHandlerWindow";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, this);
    }
    ~HandlerWindow() { DestroyWindow(window_); }
    HandlerWindow(const HandlerWindow&) = delete;
    HandlerWindow& operator=(const HandlerWindow&) = delete;

    [[nodiscard]] HWND window() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = WindowOwner<HandlerWindow>(window, message, lParam);
        if (self != nullptr && message >= WM_APP) {
            self->handler_(message);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void(UINT)> handler_;
    HWND window_ = nullptr;
};

// A timer callback that posts the handler's message once.
void CALLBACK PostOnceFromTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    PostMessageW(window, WM_APP, 0, 0);
}

class Win32PumpingWaitTest : public ::testing::Test {
protected:
    Context context() {
        Context ctx = fakes.context();
        return Context{ctx.form,  events,    ctx.messages, ctx.internet, ctx.pageDriver, ctx.moduleLoader,
                       ctx.files, clock,     ctx.settings, ctx.skin, ctx.fileDialogs};
    }
    std::chrono::milliseconds Timed(const std::function<void()>& action) const {
        const auto start = SteadyClock::now();
        action();
        return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    }

    fakes::FakePlatform fakes;
    Win32EventLoop events;
    WatchedClock clock;
};

// Messages posted from another thread keep waking the wait; it still returns after its time,
// and every message is handled on the way.
TEST_F(Win32PumpingWaitTest, ReturnsAfterItsTimeWhileInputKeepsArriving) {
    int handled = 0;
    HandlerWindow window([&](UINT) { ++handled; });
    std::atomic<bool> stop = false;
    std::thread sender([&] {
        while (!stop) {
            PostMessageW(window.window(), WM_APP, 0, 0);
            std::this_thread::sleep_for(10ms);
        }
    });
    Context ctx = context();
    const auto took = Timed([&] { picture::PumpingWait(ctx, 300); });
    stop = true;
    sender.join();
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 10s);
    EXPECT_GT(handled, 5);
}

// A handler run inside the wait runs a second wait of its own; both return, inner first.
TEST_F(Win32PumpingWaitTest, RunsNestedHandlersInsideTheWait) {
    Context ctx = context();
    std::vector<std::string> order;
    HandlerWindow window([&](UINT message) {
        if (message != WM_APP) return;
        order.emplace_back("inner starts");
        picture::PumpingWait(ctx, 50);
        order.emplace_back("inner returns");
    });
    SetTimer(window.window(), 1, 10, &PostOnceFromTimer);
    picture::PumpingWait(ctx, 200);
    order.emplace_back("outer returns");
    EXPECT_EQ(order, (std::vector<std::string>{"inner starts", "inner returns", "outer returns"}));
}

// Quit from a handler inside a wait ends that wait and the waits around it at once, and every
// later wait returns at once too.
TEST_F(Win32PumpingWaitTest, ReturnsAtOnceOnceTheProgramIsEnding) {
    Context ctx = context();
    bool innerReturned = false;
    HandlerWindow window([&](UINT message) {
        if (message == WM_APP) {
            events.Quit(3);
            picture::PumpingWait(ctx, 60'000);
            innerReturned = true;
        }
    });
    PostMessageW(window.window(), WM_APP, 0, 0);
    const auto took = Timed([&] { picture::PumpingWait(ctx, 60'000); });
    EXPECT_TRUE(innerReturned);
    EXPECT_LT(took, 10s);  // rather than the minute
    EXPECT_TRUE(events.Ending());
    EXPECT_LT(Timed([&] { picture::PumpingWait(ctx, 60'000); }), 10s);
    EXPECT_EQ(events.Run(), 3);
}

// Quit from another thread wakes a wait that no message would wake.
TEST_F(Win32PumpingWaitTest, QuitFromAnotherThreadEndsAQuietWait) {
    Context ctx = context();
    std::thread quitter([&] {
        clock.WaitUntilRead();  // the wait is starting
        events.Quit(0);
    });
    const auto took = Timed([&] { picture::PumpingWait(ctx, 60'000); });
    quitter.join();
    EXPECT_LT(took, 10s);
}

}  // namespace
}  // namespace plakaru::platform::win32
