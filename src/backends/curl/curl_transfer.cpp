#include "backends/curl/curl_transfer.h"

#include <algorithm>
#include <cstring>

#include "backends/curl/request_headers.h"
#include "web/response_head.h"

namespace plakaru::platform::curl {
namespace {

using Clock = std::chrono::steady_clock;

// Longest time the reader goes without an event pass while it waits for body data.
constexpr std::chrono::milliseconds kSlice{10};
constexpr long kMaxRedirects = 10;
// libcurl's receive buffer; larger than its 16 KiB default so a fast body takes fewer rounds.
constexpr long kReceiveBuffer = 64L * 1024;
// Body bytes held for the reader before libcurl is paused: a fast server cannot make a transfer
// hold the whole body twice (here and in the reader's buffer).
constexpr std::size_t kHeldBytesLimit = std::size_t{256} * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && curl_strnequal(text.data(), prefix.data(), prefix.size()) != 0;
}

}  // namespace

void KeepTransferRules(CURL* easy, const std::string& authorityFile) {
    // Every scheme a transfer may use, the first address's included, and those a redirect may
    // lead to: libcurl requires both of a redirect's target.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authorityFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, authorityFile.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_UNIFIED);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

bool ResponseHeads::Take(std::string_view line) {
    if (StartsWithNoCase(line, "HTTP/")) {
        arriving_.assign(line);
        return false;
    }
    arriving_ += line;
    const bool blockEnds = line == "\r\n" || line == "\n";
    if (!blockEnds || finalArrived_ || web::ResponseStatus(arriving_) < 200) return false;
    lastWhole_ = arriving_;
    if (web::IsRedirect(arriving_)) return false;
    final_ = arriving_;
    finalArrived_ = true;
    return true;
}

Transfer::Transfer(const TransferSetup& setup, EventLoop& events)
    : events_(events),
      timeouts_(setup.timeouts),
      uploadSize_(setup.post ? setup.body.size() : 0),
      headers_(ToHeaderList(setup.headerBlock)),
      body_(setup.body),
      multi_(curl_multi_init()),
      easy_(curl_easy_init()) {
    if (multi_ && easy_) Configure(setup);
}

void Transfer::Configure(const TransferSetup& setup) {
    CURL* easy = easy_.get();
    KeepTransferRules(easy, setup.authorityFile);
    curl_easy_setopt(easy, CURLOPT_URL, setup.url.c_str());
    if (setup.http10) curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    if (!setup.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, setup.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(easy, CURLOPT_PROXY, setup.proxy ? setup.proxy->c_str() : "");
    // The browsers' cookies it starts with, and those set by one response of the call, sent on
    // its redirects.
    for (const std::string& cookie : setup.cookies)
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, cookie.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    if (setup.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
}

bool Transfer::Send() {
    if (started_ || events_.Ending() || !multi_ || !easy_) return false;
    started_ = true;
    membership_.emplace(multi_.get(), easy_.get());
    if (!*membership_) return false;
    // Each wait is bounded by a time-out, but header lines that keep trickling in would reset
    // them for ever: the whole header phase gets the three time-outs together, no more.
    const Clock::time_point deadline = Clock::now() + timeouts_.connect + timeouts_.send + timeouts_.receive;
    while (!heads_.FinalArrived() && !finished_) {
        Step(kSlice);
        if (!heads_.FinalArrived() && Clock::now() >= deadline) Fail();
    }
    return heads_.FinalArrived();
}

bool Transfer::Read(char* buffer, std::size_t capacity, std::size_t& read) {
    read = 0;
    if (!started_ || events_.Ending()) return false;
    while (receivedOffset_ == received_.size() && !finished_) {
        if (paused_) {
            paused_ = false;
            curl_easy_pause(easy_.get(), CURLPAUSE_CONT);  // may hand over the held-back piece at once
            continue;
        }
        Step(kSlice);
        if (receivedOffset_ == received_.size() && !finished_) {
            events_.ProcessPendingEvents();
            if (events_.Ending()) return false;
        }
    }
    read = std::min(capacity, received_.size() - receivedOffset_);
    if (read == 0) return !failed_;
    std::memcpy(buffer, received_.data() + receivedOffset_, read);
    receivedOffset_ += read;
    if (receivedOffset_ == received_.size()) {
        received_.clear();
        receivedOffset_ = 0;
    }
    return true;
}

bool Transfer::CopyRawHeaders(char* buffer, std::size_t capacity) const {
    const std::string& block = heads_.Final();
    if (!heads_.FinalArrived() || block.size() + 1 > capacity) return false;
    std::memcpy(buffer, block.c_str(), block.size() + 1);
    return true;
}

// Only the time spent here, waiting without any byte moving, counts towards the time-outs: the
// time the reader spends elsewhere (in an event pass, say) does not.
void Transfer::Step(std::chrono::milliseconds slice) {
    const Clock::time_point start = Clock::now();
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
    CollectResult();
    if (finished_) return;
    NoteProgress();
    if (activity_) {
        activity_ = false;
        idle_ = Clock::duration::zero();
        return;
    }
    curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(slice.count()), nullptr);
    idle_ += Clock::now() - start;
    if (idle_ >= IdleLimit()) Fail();
}

void Transfer::CollectResult() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        finished_ = true;
        failed_ = message->data.result != CURLE_OK;
    }
}

// Connecting and an upload in progress count as activity when they advance.
void Transfer::NoteProgress() {
    curl_off_t connectTime = 0;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_CONNECT_TIME_T, &connectTime);
    curl_easy_getinfo(easy_.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded);
    if (connectTime > 0 && !connected_) {
        connected_ = true;
        activity_ = true;
    }
    if (uploaded != uploaded_) {
        uploaded_ = uploaded;
        activity_ = true;
    }
}

// The connect time-out bounds connecting (libcurl enforces it as well); once connected, the send
// time-out bounds a stalled upload and the receive time-out the wait for the next bytes.
std::chrono::milliseconds Transfer::IdleLimit() const {
    if (!connected_) return timeouts_.connect;
    return static_cast<std::size_t>(uploaded_) < uploadSize_ ? timeouts_.send : timeouts_.receive;
}

void Transfer::Fail() {
    finished_ = true;
    failed_ = true;
}

std::size_t Transfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    if (transfer.received_.size() - transfer.receivedOffset_ >= kHeldBytesLimit) {
        transfer.paused_ = true;
        return CURL_WRITEFUNC_PAUSE;  // libcurl keeps the piece and offers it again once resumed
    }
    transfer.received_.append(data, size * count);
    transfer.activity_ = true;
    return size * count;
}

std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    transfer.heads_.Take(std::string_view(data, size * count));
    transfer.activity_ = true;
    return size * count;
}

}  // namespace plakaru::platform::curl
