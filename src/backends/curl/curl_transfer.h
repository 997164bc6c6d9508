#pragma once
// One HTTP request on libcurl. Each transfer owns its own easy and multi handle and drives them
// itself, so transfers share nothing: one may start and finish inside another's event pass.
//
// libcurl is driven in short slices (one perform, then a poll of at most a few milliseconds);
// while the reader waits for body data, the window's events run between slices, never from
// inside a libcurl callback.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backends/curl/curl_handles.h"
#include "platform/event_loop.h"

namespace plakaru::platform::curl {

struct Timeouts {
    std::chrono::milliseconds connect{18000};
    std::chrono::milliseconds send{18000};
    // No received byte for this long ends the transfer.
    std::chrono::milliseconds receive{18000};
};

struct TransferSetup {
    std::string url;  // "http://host[:port]/path"
    std::string agent;
    std::optional<std::string> proxy;  // "http://host:port"; none: direct
    bool http10 = false;
    bool post = false;
    std::string headerBlock;
    std::string body;  // sent only with POST
    Timeouts timeouts;
    // Cookies the transfer starts with, as Netscape cookie-file lines: libcurl sends each one
    // only where its domain, path, secure flag and expiry allow.
    std::vector<std::string> cookies{};
};

class Transfer {
public:
    Transfer(const TransferSetup& setup, EventLoop& events);
    ~Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    Transfer(Transfer&&) = delete;
    Transfer& operator=(Transfer&&) = delete;

    // Sends the request and waits, without an event pass, until the headers of the final
    // response (after any redirects) have arrived. False when the transfer ended before that,
    // or when the header phase took longer than the three time-outs together.
    bool Send();
    // Up to `capacity` next body bytes; `read` is 0 at the end of the body and on failure.
    bool Read(char* buffer, std::size_t capacity, std::size_t& read);
    // The final response's raw header block, zero-terminated; false when it does not fit.
    bool CopyRawHeaders(char* buffer, std::size_t capacity) const;

private:
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    void TakeHeaderLine(std::string_view line);

    void Configure(const TransferSetup& setup);
    // One perform and, when it brought nothing, one poll of at most `slice`.
    void Step(std::chrono::milliseconds slice);
    void CollectResult();
    void NoteProgress();
    [[nodiscard]] std::chrono::milliseconds IdleLimit() const;
    void Fail();

    EventLoop& events_;
    Timeouts timeouts_;
    std::size_t uploadSize_ = 0;

    HeaderList headers_;
    std::string body_;
    MultiHandle multi_;
    EasyHandle easy_;
    std::optional<MultiMembership> membership_;

    std::string received_;  // body bytes not yet read
    std::size_t receivedOffset_ = 0;
    bool paused_ = false;    // libcurl holds back a piece until the reader catches up
    bool activity_ = false;  // bytes moved since the last look
    bool connected_ = false;
    curl_off_t uploaded_ = 0;
    std::chrono::steady_clock::duration idle_{};  // waited so far without any byte moving

    std::string responseHeaders_;  // block of the response now arriving
    std::string finalHeaders_;     // block of the final response
    bool headersDone_ = false;

    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace plakaru::platform::curl
