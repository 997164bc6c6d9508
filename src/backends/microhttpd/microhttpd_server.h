#pragma once
// The HTTP server port on GNU libmicrohttpd, driven by the caller's event loop: the daemon runs
// no thread of its own. The loop watches Descriptor() for reading and calls Run() when it is
// readable, and again after NextTimeout() at the latest. Requests reach the handler inside Run(),
// on the loop's thread; an answer given later resumes its connection, which wakes the descriptor.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http_server.h"

struct MHD_Daemon;

namespace plakaru::platform::microhttpd {

class MicrohttpdServer final : public HttpServer {
public:
    MicrohttpdServer();
    ~MicrohttpdServer() override;
    MicrohttpdServer(const MicrohttpdServer&) = delete;
    MicrohttpdServer& operator=(const MicrohttpdServer&) = delete;

    bool Listen(const ListenAddress& address, const HttpLimits& limits, Handler handler,
                std::string& problem) override;
    [[nodiscard]] int Port() const override;
    void StopListening() override;
    [[nodiscard]] std::size_t OpenConnections() const override;

    // The loop's side. -1 before Listen.
    [[nodiscard]] int Descriptor() const;
    void Run();
    // How long the loop may wait before the next Run at most; none: until the descriptor wakes.
    [[nodiscard]] std::optional<std::chrono::milliseconds> NextTimeout() const;
    // Called when an answer given outside Run resumed its connection: the loop runs Run soon
    // (the daemon does not wake its descriptor for that).
    void OnResume(std::function<void()> resumed) { resumed_ = std::move(resumed); }

    struct Request;  // one request's state, from its first line to its answer
    void Resumed() const {
        if (resumed_) resumed_();
    }

private:
    struct DaemonCloser {
        void operator()(MHD_Daemon* daemon) const;
    };
    std::unique_ptr<MHD_Daemon, DaemonCloser> daemon_;
    Handler handler_;
    std::function<void()> resumed_;
    HttpLimits limits_;
    bool quiesced_ = false;

    friend struct Callbacks;
};

}  // namespace plakaru::platform::microhttpd
