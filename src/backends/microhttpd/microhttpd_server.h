#pragma once
// The HTTP server port on GNU libmicrohttpd, run by a pool of the daemon's own threads (epoll),
// so that a request the quick answer takes never waits for the event loop. A request it
// declines has its connection suspended and waits in a queue; the loop watches Descriptor() for
// reading and then calls Run(), which hands the waiting requests to the handler. An answer
// given on the loop resumes its connection, which wakes the daemon's thread through the
// daemon's own inter-thread channel.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/http_server.h"

struct MHD_Daemon;

namespace plakaru::platform::microhttpd {

class MicrohttpdServer final : public HttpServer {
public:
    // `threads`: how many threads read and answer requests (at least one, and no more than the
    // connections allowed at once, which the threads share among themselves).
    explicit MicrohttpdServer(unsigned threads = 1);
    ~MicrohttpdServer() override;
    MicrohttpdServer(const MicrohttpdServer&) = delete;
    MicrohttpdServer& operator=(const MicrohttpdServer&) = delete;

    bool Listen(const ListenAddress& address, const HttpLimits& limits, HttpHandlers handlers,
                std::string& problem) override;
    [[nodiscard]] int Port() const override { return port_; }
    void StopListening() override;
    [[nodiscard]] std::size_t OpenConnections() const override;
    // Also the connections whose requests wait for the loop; they close without an answer.
    void Close() override;

    // The loop's side: readable while requests wait for the handler (-1 before Listen). Run()
    // hands them over.
    [[nodiscard]] int Descriptor() const { return wake_.get(); }
    void Run();

    struct Request;  // one request's state, from its first line to its answer

private:
    friend struct Callbacks;
    struct DaemonCloser {
        void operator()(MHD_Daemon* daemon) const;
    };
    class OwnedFd {
    public:
        OwnedFd() = default;
        explicit OwnedFd(int fd) : fd_(fd) {}
        ~OwnedFd();
        OwnedFd(const OwnedFd&) = delete;
        OwnedFd& operator=(const OwnedFd&) = delete;
        void Reset(int fd);
        [[nodiscard]] int get() const { return fd_; }

    private:
        int fd_ = -1;
    };

    // On a daemon thread: suspends the request's connection and queues it for the loop; false
    // when the server is ending (the connection is closed instead).
    bool Park(const std::shared_ptr<Request>& request);
    // On the loop: the request has its answer and leaves the parked ones.
    void Unpark(const std::shared_ptr<Request>& request);
    void Wake() const;

    unsigned threads_;
    HttpHandlers handlers_;
    HttpLimits limits_;
    int port_ = 0;
    OwnedFd wake_;  // an eventfd, readable once the queue has filled since the last Run
    // Guards what the daemon's threads and the loop both reach: the queue, the parked requests
    // and the end. Held around the suspension, so that the end sees every connection it must
    // resume before the daemon stops.
    std::mutex mutex_;
    std::vector<std::shared_ptr<Request>> waiting_;        // for the loop's next Run
    std::unordered_set<std::shared_ptr<Request>> parked_;  // suspended until their answer
    bool ending_ = false;
    OwnedFd listening_;  // the socket the daemon stopped listening on, closed after it stops
    std::unique_ptr<MHD_Daemon, DaemonCloser> daemon_;  // last: it stops first
};

}  // namespace plakaru::platform::microhttpd
