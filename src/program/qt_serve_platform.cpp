#include "program/qt_serve_platform.h"

#include <QSocketNotifier>
#include <QTimer>

#include "backends/microhttpd/microhttpd_server.h"
#include "backends/openssl/openssl_digest.h"
#include "program/qt_command_platform.h"

namespace plakaru::program {

namespace {

// The daemon on the event loop: its descriptor watched for reading, its time-outs on a timer.
class LoopedHttpServer final : public platform::HttpServer {
public:
    bool Listen(const platform::ListenAddress& address, const platform::HttpLimits& limits, Handler handler,
                std::string& problem) override {
        if (!server_.Listen(address, limits, std::move(handler), problem)) return false;
        notifier_ = std::make_unique<QSocketNotifier>(server_.Descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Run(); });
        server_.OnResume([this] { timer_.start(0); });
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Run(); });
        Rearm();
        return true;
    }
    [[nodiscard]] int Port() const override { return server_.Port(); }
    void StopListening() override {
        server_.StopListening();
        Rearm();
    }
    [[nodiscard]] std::size_t OpenConnections() const override { return server_.OpenConnections(); }

private:
    void Run() {
        server_.Run();
        Rearm();
    }
    void Rearm() {
        const std::optional<std::chrono::milliseconds> next = server_.NextTimeout();
        if (!next) {
            timer_.stop();
            return;
        }
        timer_.start(static_cast<int>(std::min<long long>(next->count(), 60'000)));
    }

    platform::microhttpd::MicrohttpdServer server_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
};

class QtServePlatform final : public serve::ServePlatform {
public:
    make::CommandPlatform& Command() override { return *command_; }
    platform::HttpServer& Http() override { return http_; }
    [[nodiscard]] const platform::Digest& Digest() const override { return digest_; }

private:
    std::unique_ptr<make::CommandPlatform> command_ =
        make::MakeQtCommandPlatformFor("plakaru-serve");  // Qt first
    LoopedHttpServer http_;
    platform::openssl::OpensslDigest digest_;
};

}  // namespace

std::unique_ptr<serve::ServePlatform> MakeQtServePlatform() {
    return std::make_unique<QtServePlatform>();
}

}  // namespace plakaru::program
