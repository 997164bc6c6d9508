#pragma once
// A loopback front of the demo site for tests of cancelling: it passes every request on to the
// site, naming itself in place of the site, except the program's own picture downloads (their
// agent is the request routine's), which it trickles at a byte a second for far longer than any
// test waits. The pages' own loads of the pictures get them whole, so each page shows its
// picture as ready and the program goes on to download it.

#include <atomic>
#include <string>

#include "loopback_server.h"
#include "platform/context.h"
#include "site_process.h"

namespace plakaru::testing {

class TrickleFront {
public:
    static constexpr int kTrickleSeconds = 90;

    explicit TrickleFront(const SiteProcess& site);

    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    // The program's settings for the site behind the front.
    [[nodiscard]] Settings settings() const {
        const std::string host = hostAndPort();
        return {Text(host), Text("http://" + host + "/")};
    }
    // Picture downloads trickling (or trickled) so far.
    [[nodiscard]] int Trickling() const { return trickling_.load(); }
    // Of those, the ones whose connection the program closed.
    [[nodiscard]] std::size_t Closed() const { return server_.ClosedByClient(); }

private:
    Reply Answer(const std::string& request);

    const SiteProcess& site_;
    std::atomic<int> port_{0};
    std::atomic<int> trickling_{0};
    LoopbackServer server_;
};

}  // namespace plakaru::testing
