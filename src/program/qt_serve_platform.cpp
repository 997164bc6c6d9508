#include "program/qt_serve_platform.h"

#include <QSocketNotifier>
#include <algorithm>
#include <thread>

#include "backends/microhttpd/microhttpd_server.h"
#include "backends/openssl/openssl_digest.h"
#include "program/qt_command_platform.h"

namespace plakaru::program {

namespace {

// The daemon on threads of its own, one for each core; the requests it hands to the loop wake
// the loop through its descriptor.
class LoopedHttpServer final : public platform::HttpServer {
public:
    bool Listen(const platform::ListenAddress& address, const platform::HttpLimits& limits,
                platform::HttpHandlers handlers, std::string& problem) override {
        if (!server_.Listen(address, limits, std::move(handlers), problem)) return false;
        notifier_ = std::make_unique<QSocketNotifier>(server_.Descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { server_.Run(); });
        return true;
    }
    [[nodiscard]] int Port() const override { return server_.Port(); }
    void StopListening() override { server_.StopListening(); }
    [[nodiscard]] std::size_t OpenConnections() const override { return server_.OpenConnections(); }
    void Close() override {
        notifier_.reset();
        server_.Close();
    }

private:
    platform::microhttpd::MicrohttpdServer server_{std::max(std::thread::hardware_concurrency(), 1u)};
    std::unique_ptr<QSocketNotifier> notifier_;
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
