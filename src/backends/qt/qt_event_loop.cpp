#include "backends/qt/qt_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <ctime>

namespace plakaru::platform::qt {

namespace {

// A one-shot timer that stays signalled from its due time until a wait sees it.
class QtWaitableTimer : public WaitableTimer {
public:
    QtWaitableTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { signalled_ = true; });
    }

    bool Set(std::int64_t dueTime100ns) override {
        signalled_ = false;
        // A due time of zero or more is an absolute time, already past: due at once.
        const std::int64_t ms = dueTime100ns < 0 ? (-dueTime100ns + 9999) / 10000 : 0;
        timer_.start(static_cast<int>(std::min<std::int64_t>(ms, INT32_MAX)));
        return true;
    }
    void Cancel() override {
        timer_.stop();
        signalled_ = false;
    }
    // Consumes the signal, as a wait on an auto-reset timer does.
    bool TakeSignal() { return std::exchange(signalled_, false); }

private:
    QTimer timer_;
    bool signalled_ = false;
};

// Counts a pass or wait of the loop for as long as it runs.
class Running {
public:
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& count_;
};

// Sleeps in the dispatcher until an event arrives, and dispatches what arrived.
void SleepUntilAnEvent() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

QtEventLoop::QtEventLoop() {
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

namespace {

// The coarse monotonic clock: read from memory the kernel keeps up to date at each of its ticks
// (1 to 4 ms apart), a few nanoseconds a read, against some twenty for the precise clock, which
// a download would otherwise read once more for every piece of 512 bytes.
std::chrono::nanoseconds CoarseNow() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
#endif
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace

void QtEventLoop::ProcessPendingEvents() {
    if (ending_) return;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) return;
    // After a pass that found nothing, the next full pass waits for the coarse clock to move on
    // by the trust: nothing but a clock read until then.
    if (!lastPassDispatched_ && CoarseNow() - lastPassEnd_ < kIdleLoopTrust) return;
    static const SteadyClock clock;
    const Running running(running_);
    TimePass(clock, [&] { lastPassDispatched_ = dispatcher->processEvents(QEventLoop::AllEvents); });
    lastPassEnd_ = CoarseNow();
}

std::unique_ptr<WaitableTimer> QtEventLoop::CreateWaitableTimer() {
    return std::make_unique<QtWaitableTimer>();
}

WaitResult QtEventLoop::WaitForTimerOrInput(WaitableTimer& timer) {
    auto& qtTimer = static_cast<QtWaitableTimer&>(timer);
    if (ending_ || qtTimer.TakeSignal()) return WaitResult::TimerSignalled;
    {
        const Running running(running_);
        SleepUntilAnEvent();
    }
    if (ending_ || qtTimer.TakeSignal()) return WaitResult::TimerSignalled;
    return WaitResult::Input;
}

void QtEventLoop::WaitForInput(std::chrono::milliseconds limit) {
    if (ending_) return;
    QTimer wake;  // ends the sleep at the limit when nothing else arrives
    wake.setSingleShot(true);
    wake.start(static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT32_MAX)));
    const Running running(running_);
    SleepUntilAnEvent();
}

bool QtEventLoop::RunsNoWait() const {
    // The main loop is the thread's first (none before it runs): a second one is nested.
    return running_ == 0 && QThread::currentThread()->loopLevel() <= 1;
}

int QtEventLoop::Run() {
    if (ending_) return status_;  // Quit came before the loop ran
    const int status = QCoreApplication::exec();
    return ending_ ? status_ : status;
}

void QtEventLoop::Quit(int status) {
    if (ending_) return;
    ending_ = true;
    status_ = status;
    // Leaves every running loop of the thread: the main loop and each nested one (message boxes).
    QCoreApplication::exit(status);
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

}  // namespace plakaru::platform::qt
