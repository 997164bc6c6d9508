#pragma once
// The Internet client on WinINet, the system's own HTTP client functions: each operation is the
// WinINet call of the same name, and the opaque handles are WinINet's own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/event_loop.h"
#include "platform/internet_client.h"

namespace plakaru::platform::win32 {

struct WinInetClientOptions {
    // When set, replaces the connect, send and receive time-outs that requests set, so a test
    // against a silent server ends in a second rather than in 18.
    std::optional<std::chrono::milliseconds> timeoutOverride;
};

class WinInetClient : public InternetClient {
public:
    // Reads end at once, reporting failure, once the event loop is ending.
    explicit WinInetClient(EventLoop& events, WinInetClientOptions options = {});

    InternetHandle Open(const Text& agent, AccessType access, const Text& proxyList,
                        std::uint32_t flags) override;
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override;
    InternetHandle OpenRequest(InternetHandle connection, const Text& method, const Text& path,
                               const Text& version, std::uint32_t flags) override;
    bool SetOption(InternetHandle request, InternetOption option, std::uint32_t value) override;
    bool SendRequest(InternetHandle request, const Text& headers, const Bytes& body) override;
    // A read that fails, or the end of a body shorter than its Content-Length, gives false.
    bool ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) override;
    bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) override;
    void CloseHandle(InternetHandle handle) override;

private:
    [[nodiscard]] bool ShorterThanAnnounced(InternetHandle request) const;

    EventLoop& events_;
    WinInetClientOptions options_;
    // Body bytes delivered so far, per open request.
    std::unordered_map<InternetHandle, std::uint64_t> delivered_;
    // Open Internet handles; the session cookies go when the last one closes.
    std::unordered_set<InternetHandle> sessions_;
};

}  // namespace plakaru::platform::win32
