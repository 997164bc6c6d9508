#pragma once
// The Internet client on WinINet, the system's own HTTP client functions: each operation is the
// WinINet call of the same name, and the opaque handles are WinINet's own. The sessions are
// asynchronous (backends/win32/wininet_async.h): every call is made on the GUI thread, and a call
// that pends is waited for with the window's events running.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/event_loop.h"
#include "platform/internet_client.h"
#include "backends/win32/windows_api.h"
#include "backends/win32/wininet_async.h"

namespace plakaru::platform::win32 {

class WinInetClient : public InternetClient {
public:
    // Reads end at once, reporting failure, once the event loop is ending.
    explicit WinInetClient(EventLoop& events, InternetClientOptions options = {});

    InternetHandle Open(const Text& agent, AccessType access, const Text& proxyList,
                        std::uint32_t flags) override;
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override;
    InternetHandle OpenRequest(InternetHandle connection, const Text& method, const Text& path,
                               const Text& version, std::uint32_t flags) override;
    bool SetOption(InternetHandle request, InternetOption option, std::uint32_t value) override;
    // Returns once the final response's header block is in, or false once the connect, send and
    // receive time-outs set on the request have passed together (a header block that never ends)
    // or when the final response is a redirect WinINet did not follow (to a scheme other than
    // http or https, past its redirect limit, or with a status WinINet does not follow). While it
    // waits the event loop's passes run, as between the reads, and their time is not counted; it
    // gives up at once once the loop is ending. After a false return the request reads and
    // queries nothing.
    bool SendRequest(InternetHandle request, const Text& headers, const Bytes& body) override;
    // A read that fails, or the end of a body shorter than the length its header block
    // announces (web/response_head.h), gives false.
    bool ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) override;
    bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) override;
    void CloseHandle(InternetHandle handle) override;

private:
    [[nodiscard]] bool ShorterThanAnnounced(InternetHandle request) const;
    [[nodiscard]] bool IsUnfollowedRedirect(InternetHandle request) const;
    // The final response's whole header block; empty when there is none.
    [[nodiscard]] static std::string HeaderBlockOf(InternetHandle request);
    [[nodiscard]] bool WaitLettingEventsRun(HANDLE completed, std::chrono::milliseconds limit);
    [[nodiscard]] bool Ended(InternetHandle request, AsyncCall call, std::chrono::milliseconds limit);

    struct RequestState {
        std::uint64_t delivered = 0;              // body bytes delivered so far
        std::chrono::milliseconds headerTime{0};  // the time-outs set, taken together
        bool failed = false;           // a call failed or was given up: nothing more is asked of WinINet
        AsyncRequest* call = nullptr;  // the request's context, WinINet's once the handle is closed
    };

    EventLoop& events_;
    InternetClientOptions options_;
    std::unordered_map<InternetHandle, RequestState> requests_;
};

}  // namespace plakaru::platform::win32
