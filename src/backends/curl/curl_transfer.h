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

// The rules every libcurl transfer of the program keeps, set in one place for the request
// routine's client and the picture downloads. The first request goes to the plain http address
// it is given, its path as it stands. Redirects are followed, at most 10, to http and https only:
// never to a file, ftp or any other scheme. An https answer counts only under a certificate that
// an authority trusted here issued for its host: the system's authorities, or those of
// `authorityFile` (a PEM file) when it is named. Proxy settings of the environment never apply:
// the caller names a proxy or none. Cookies live in the one transfer. HTTP/1.1.
void KeepTransferRules(CURL* easy, const std::string& authorityFile);

// The header blocks of a transfer's responses, as libcurl hands them over line by line. libcurl
// follows a response that is a redirect by the one rule all clients share (web/response_head.h);
// the block of a final response (a status of 200 or more) that is no redirect is the final one.
class ResponseHeads {
public:
    // Takes the next header line; true when it ended the final response's block.
    bool Take(std::string_view line);
    [[nodiscard]] bool FinalArrived() const { return finalArrived_; }
    // The final response's block, whole; empty until it has arrived.
    [[nodiscard]] const std::string& Final() const { return final_; }
    // The last whole block of a response that is no interim one: the final response's, or that
    // of a redirect the transfer did not get past (another scheme, a refused certificate).
    [[nodiscard]] const std::string& LastWhole() const { return lastWhole_; }

private:
    std::string arriving_;
    std::string lastWhole_;
    std::string final_;
    bool finalArrived_ = false;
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
    // The authorities https certificates are checked against; empty: the system's.
    std::string authorityFile{};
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

    ResponseHeads heads_;

    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace plakaru::platform::curl
