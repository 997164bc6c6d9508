#pragma once
// The HTTP client operations the request routine is built on, one per step of a request.
// Handles are opaque numbers; 0 means none.
//
// What the routine relies on beyond the single calls (it keeps the size and time limits, the
// Content-Length check and the scheme check of the first address itself):
// - The client follows redirects by itself, at most 10, and only to http and https addresses;
//   a redirect to any other scheme is not followed and the request fails.
// - SendRequest returns once the final response's header block has arrived or the request has
//   failed, and within the connect, send and receive time-outs taken together, also when the
//   header lines trickle in and never end.
// - A transport failure while the body arrives (a reset or closed connection, a broken chunk, a
//   body cut short of the length the client knows, a receive time-out) makes ReadFile return
//   false. True with 0 bytes read means the body has ended whole.
// - A response is final, or a redirect the client follows, by the rules of web/response_head.h;
//   a redirect the client cannot follow fails the request.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/text.h"

namespace plakaru::platform {

using InternetHandle = std::uintptr_t;

enum class AccessType : int { Direct = 1, Proxy = 3 };
enum class InternetOption : int { ConnectTimeout = 2, SendTimeout = 5, ReceiveTimeout = 6 };

// Always fetch from the server, never from a cache.
inline constexpr std::uint32_t kFlagReload = 0x80000000U;

// Settings a platform's Internet client is made with.
struct InternetClientOptions {
    // When set, replaces the connect, send and receive time-outs that requests set, so a test
    // against a silent server ends in a second rather than in 18.
    std::optional<std::chrono::milliseconds> timeoutOverride;
};

class InternetClient {
public:
    virtual ~InternetClient() = default;

    virtual InternetHandle Open(const Text& agent, AccessType access, const Text& proxyList,
                                std::uint32_t flags) = 0;
    virtual InternetHandle Connect(InternetHandle internet, const Text& host, int port) = 0;
    virtual InternetHandle OpenRequest(InternetHandle connection, const Text& method, const Text& path,
                                       const Text& version, std::uint32_t flags) = 0;
    virtual bool SetOption(InternetHandle request, InternetOption option, std::uint32_t value) = 0;
    // Sends the request line, the header block and the body.
    virtual bool SendRequest(InternetHandle request, const Text& headers, const Bytes& body) = 0;
    // Reads up to `capacity` next bytes of the body. At the body's end: true with `read` 0. On a
    // transport failure, and once the program is ending: false with `read` 0.
    virtual bool ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) = 0;
    // Copies the final response's raw header block (status line and header lines, each ending in
    // "\r\n", then the empty line), zero-terminated, into the buffer. Answers from SendRequest's
    // return on. False (and nothing copied) when it does not fit or no response arrived.
    virtual bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) = 0;
    virtual void CloseHandle(InternetHandle handle) = 0;
};

}  // namespace plakaru::platform
