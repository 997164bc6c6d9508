// PumpingWait(2000) on the Qt event loop while a mouse keeps moving over a window that
// repaints on every move: how long the wait takes, and how much processor time it uses.
//
// Targets: 2000-2100 ms elapsed, under 1 % of one core (20 ms of CPU time per wait).

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "fakes/fake_platform.h"
#include "picture/pumping_wait.h"
#include "backends/qt/qt_event_loop.h"

namespace {

using namespace std::chrono_literals;

class InputTarget : public QWidget {
public:
    InputTarget() { setMouseTracking(true); }
    int moves = 0;
    int paints = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override {
        ++moves;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), moves % 2 ? Qt::white : Qt::lightGray);
    }
};

std::chrono::nanoseconds ProcessCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Runs `wait` and prints its elapsed and CPU time, and the input handled meanwhile.
template <typename Wait>
void MeasureRound(const char* label, InputTarget& target, Wait wait) {
    const int movesBefore = target.moves;
    const int paintsBefore = target.paints;
    const auto cpuStart = ProcessCpuTime();
    const auto start = std::chrono::steady_clock::now();
    wait();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto cpu = ProcessCpuTime() - cpuStart;

    const double elapsedMs = std::chrono::duration<double, std::milli>(elapsed).count();
    const double cpuMs = std::chrono::duration<double, std::milli>(cpu).count();
    std::printf("%-28s elapsed %7.1f ms  cpu %6.2f ms (%5.2f %% of one core)  moves %4d  paints %4d\n", label,
                elapsedMs, cpuMs, 100.0 * cpuMs / elapsedMs, target.moves - movesBefore,
                target.paints - paintsBefore);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InputTarget target;
    target.resize(200, 120);
    target.show();

    // A mouse that keeps moving, at 125 moves a second.
    QTimer mouse;
    QObject::connect(&mouse, &QTimer::timeout, [&target] {
        const QPointF at(10 + target.moves % 100, 20);
        QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseMove, at, target.mapToGlobal(at),
                                                             Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    });

    plakaru::fakes::FakePlatform unused;  // the services PumpingWait does not touch
    plakaru::platform::qt::QtEventLoop events;
    plakaru::platform::qt::SystemClock clock;
    plakaru::Context ctx{
        unused.form,         events,       unused.messages, unused.web,      unused.pageDriver,
        unused.moduleLoader, unused.files, clock,           unused.settings, unused.skin, unused.fileDialogs};

    const auto pumpingWait = [&ctx] { plakaru::picture::PumpingWait(ctx, 2000); };
    // The reference: Qt's own loop for the same time, handling the same input.
    const auto qtLoop = [] {
        QEventLoop loop;
        QTimer::singleShot(2000ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };

    MeasureRound("PumpingWait, no input", target, pumpingWait);
    mouse.start(8ms);
    for (int round = 1; round <= 5; ++round) {
        MeasureRound("PumpingWait, moving mouse", target, pumpingWait);
        MeasureRound("Qt event loop, moving mouse", target, qtLoop);
    }
    return 0;
}
