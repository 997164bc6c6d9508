#pragma once
// The HTTP client operations the request routine is built on, one per step of a request.
// Handles are opaque numbers; 0 means none.

#include <cstddef>
#include <cstdint>

#include "text/text.h"

namespace plakaru::platform {

using InternetHandle = std::uintptr_t;

enum class AccessType : int { Direct = 1, Proxy = 3 };
enum class InternetOption : int { ConnectTimeout = 2, SendTimeout = 5, ReceiveTimeout = 6 };

// Always fetch from the server, never from a cache.
inline constexpr std::uint32_t kFlagReload = 0x80000000U;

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
    // Reads up to `capacity` next bytes of the body. `read` is 0 at the end of the body and on failure.
    virtual bool ReadFile(InternetHandle request, char* buffer, std::size_t capacity, std::size_t& read) = 0;
    // Copies the raw response header block, zero-terminated, into the buffer. False (and nothing
    // copied) when it does not fit.
    virtual bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) = 0;
    virtual void CloseHandle(InternetHandle handle) = 0;
};

}  // namespace plakaru::platform
