#pragma once
// Picture downloads that run beside the GUI thread's work instead of inside it: a download is
// started, goes on while the event loop runs, and reports once, later, on the GUI thread. Any
// number run at once and none waits on another; destroying one ends it at once (its connection
// is closed), also from an event pass or from another download's report.
//
// The rules a download keeps, whatever the platform:
// - Only http and https addresses are requested (web::IsWebAddress, web::NamesAnotherScheme);
//   the address is split into host, port and path by web/url_parts.h, as the request routine
//   does, and requested with the given agent and header block, never from a cache. On Windows
//   it goes the way the system's settings send the browser control (INTERNET_OPEN_TYPE_PRECONFIG:
//   its proxy, or directly); the Linux downloads go directly. Redirects are followed by the rules of
//   web/response_head.h, at most 10, to http and https only.
// - The request carries the cookies the program's browsers hold for its address, so a page that
//   serves its picture only to the session that made it serves the download too.
// - The body is handed over only whole: a transport failure, a body past the size limit (also one
//   announced past it), a body shorter or longer than its announced length, an announced length
//   that is no length, a download that runs past its total time and one that waits past its
//   wait limit for a connection or for its next byte all give no body.
// - The outcome names the final response's status, read from its whole header block however
//   large, and that block's status line, also when the body failed; where a redirect was not
//   followed (another scheme, a certificate refused), the redirect's.
// - An https answer counts only under a certificate the system trusts for its host.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "text/text.h"

namespace plakaru::platform {

struct DownloadRequest {
    Text address;  // an absolute http or https address
    Text agent;    // the User-Agent line's value
    Text headers;  // header lines sent with the request, each ending in "\r\n"
    std::size_t maxBodyBytes = std::size_t{64} * 1024 * 1024;
    // From the start to the last byte; past it the download fails.
    std::chrono::milliseconds totalTime{90'000};
    // The longest wait for a connection and then for each next byte, on every platform; past it
    // the download fails, long before its total time when the server has gone silent.
    std::chrono::milliseconds waitLimit{18'000};
};

struct DownloadOutcome {
    std::optional<Bytes> body;  // absent: the download failed
    int status = 0;             // the final response's status; 0 when no response arrived
    Text statusLine;            // the final response's status line, without its line end
};

// A download under way; destroying it cancels it, and its report never comes.
class Download {
public:
    virtual ~Download() = default;
};

class Downloads {
public:
    using Done = std::function<void(DownloadOutcome)>;
    virtual ~Downloads() = default;
    // Starts the download. `done` runs once, on the GUI thread from the event loop, never inside
    // Start, unless the download is destroyed first; it may destroy its own download and start or
    // destroy others. Never null. The downloads object must outlive every download it started.
    virtual std::unique_ptr<Download> Start(const DownloadRequest& request, Done done) = 0;
};

}  // namespace plakaru::platform
