#include "backends/qt/qt_timers.h"

#include <QCoreApplication>
#include <QTimer>

namespace plakaru::platform::qt {

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(std::shared_ptr<bool> armed) : armed_(std::move(armed)) {}
    ~QtTimer() override { *armed_ = false; }

private:
    std::shared_ptr<bool> armed_;
};

}  // namespace

std::unique_ptr<Timer> QtTimers::Start(std::chrono::milliseconds after, std::function<void()> due) {
    auto armed = std::make_shared<bool>(true);
    // A cancelled timer still wakes once, and finds itself disarmed.
    QTimer::singleShot(after, QCoreApplication::instance(), [armed, due = std::move(due)] {
        if (!*armed) return;
        *armed = false;
        due();
    });
    return std::make_unique<QtTimer>(armed);
}

}  // namespace plakaru::platform::qt
