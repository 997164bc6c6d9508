#include "qt_wait_primitives.h"

#include <QCoreApplication>
#include <QTimer>

namespace plakaru::bench {

namespace {

class QtWaitableTimer : public platform::WaitableTimer {
public:
    QtWaitableTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { signalled_ = true; });
    }
    bool Set(std::int64_t dueTime100ns) override {
        signalled_ = dueTime100ns >= 0;  // a due time that is not relative is already past
        if (!signalled_) timer_.start(std::chrono::milliseconds((-dueTime100ns + 9999) / 10000));
        return true;
    }
    void Cancel() override { timer_.stop(); }
    [[nodiscard]] bool Signalled() const { return signalled_; }

private:
    QTimer timer_;
    bool signalled_ = false;
};

}  // namespace

void QtWaitPrimitives::ProcessPendingEvents() {
    if (!ending_) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<platform::WaitableTimer> QtWaitPrimitives::CreateWaitableTimer() {
    return std::make_unique<QtWaitableTimer>();
}

platform::WaitResult QtWaitPrimitives::WaitForTimerOrInput(platform::WaitableTimer& timer) {
    auto& qtTimer = static_cast<QtWaitableTimer&>(timer);
    if (!qtTimer.Signalled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return qtTimer.Signalled() ? platform::WaitResult::TimerSignalled : platform::WaitResult::Input;
}

void QtWaitPrimitives::WaitForInput(std::chrono::milliseconds limit) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(limit);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int QtWaitPrimitives::Run() { return QCoreApplication::exec(); }

void QtWaitPrimitives::Quit(int status) {
    ending_ = true;
    QCoreApplication::exit(status);
}

}  // namespace plakaru::bench
