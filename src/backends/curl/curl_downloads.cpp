#include "backends/curl/curl_downloads.h"

#include <algorithm>
#include <string>
#include <utility>

#include "backends/curl/request_headers.h"
#include "web/response_head.h"
#include "web/url_parts.h"

namespace plakaru::platform::curl {
namespace {

// How often the transfers are driven while any is under way. A new transfer, or one that has
// just moved, is driven again after a millisecond, so a picture of a loopback or near site is
// not held up by the ticks between connect, request and answer; a transfer that waits (a site
// that takes its time to render) is driven half as often each time, down to the longest a
// byte, an end or a cancel waits for the GUI thread.
constexpr std::chrono::milliseconds kQuickestDrive{1};
constexpr std::chrono::milliseconds kDriveInterval{10};

}  // namespace

struct CurlDownloads::Transfer {
    Done done;
    std::size_t maxBodyBytes = 0;
    EasyHandle easy;
    HeaderList headers;
    bool inMulti = false;
    std::string body;
    ResponseHeads heads;
    bool tooLarge = false;  // the body passed, or was announced past, the size limit
    bool ended = false;     // libcurl has finished it, or it could not start
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    std::size_t received = 0;  // bytes of the answer libcurl has handed over: it grows as it moves

    // A final body announced past the limit, or with no usable length, is not read at all.
    bool TakeHeaderLine(std::string_view line) {
        if (!heads.Take(line)) return true;
        const std::optional<std::uint64_t> length = web::AnnouncedLength(heads.Final());
        if (length && *length > maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        return true;
    }

    bool TakeBody(std::string_view bytes) {
        if (body.size() + bytes.size() > maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(bytes);
        return true;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        const std::size_t bytes = size * count;
        static_cast<Transfer*>(self)->received += bytes;
        return static_cast<Transfer*>(self)->TakeHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
    }
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        const std::size_t bytes = size * count;
        static_cast<Transfer*>(self)->received += bytes;
        return static_cast<Transfer*>(self)->TakeBody(std::string_view(data, bytes)) ? bytes : 0;
    }

    [[nodiscard]] DownloadOutcome Outcome() {
        DownloadOutcome outcome;
        // A redirect that was not followed is named as the last response, as WinINet names it.
        const std::string& named = heads.LastWhole();
        if (!named.empty()) {
            outcome.status = web::ResponseStatus(named);
            outcome.statusLine = Text(std::string_view(named).substr(0, named.find_first_of("\r\n")));
        }
        const std::string& finalHead = heads.Final();
        if (!ended || result != CURLE_OK || tooLarge || !heads.FinalArrived()) return outcome;
        const std::optional<std::uint64_t> length = web::AnnouncedLength(finalHead);
        if (length && *length != body.size()) return outcome;
        outcome.body = Bytes(std::move(body));
        return outcome;
    }
};

// What the caller holds: destroying it ends the transfer at once, wherever it is.
class CurlDownloads::Handle final : public Download {
public:
    Handle(CurlDownloads& owner, std::shared_ptr<Transfer> transfer)
        : owner_(owner), transfer_(std::move(transfer)) {}
    ~Handle() override {
        transfer_->cancelled = true;
        owner_.Drop(transfer_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

private:
    CurlDownloads& owner_;
    std::shared_ptr<Transfer> transfer_;
};

CurlDownloads::CurlDownloads(Timers& timers, InternetClientOptions options, BrowserCookieLines browserCookies,
                             std::string authorityFile)
    : timers_(timers),
      options_(options),
      browserCookies_(std::move(browserCookies)),
      authorityFile_(std::move(authorityFile)),
      multi_(curl_multi_init()) {}

CurlDownloads::~CurlDownloads() {
    drive_.reset();
    const auto left = transfers_;
    for (const auto& transfer : left) Drop(transfer);
}

std::unique_ptr<Download> CurlDownloads::Start(const DownloadRequest& request, Done done) {
    auto transfer = std::make_shared<Transfer>();
    transfer->done = std::move(done);
    transfer->maxBodyBytes = request.maxBodyBytes;
    transfer->easy.reset(curl_easy_init());
    if (!multi_ || !transfer->easy || !Configure(*transfer, request) ||
        curl_multi_add_handle(multi_.get(), transfer->easy.get()) != CURLM_OK) {
        // It reports its failure from the event loop like any other end, never from here.
        transfer->ended = true;
        transfer->result = CURLE_FAILED_INIT;
    } else {
        transfer->inMulti = true;
    }
    transfers_.push_back(transfer);
    // A transfer begins at once, whatever the waiting ones have slowed the ticks to.
    interval_ = kQuickestDrive;
    drive_.reset();
    Schedule();
    return std::make_unique<Handle>(*this, std::move(transfer));
}

bool CurlDownloads::Configure(Transfer& transfer, const DownloadRequest& request) {
    const std::string_view address = request.address.view();
    if (!web::IsWebAddress(address)) return false;
    // The same request as the request routine's: the address split by the one rule, to a plain
    // http address that libcurl cannot read another way.
    const std::optional<std::string> url =
        UrlFor(web::UrlHost(request.address).str(), web::UrlPort(request.address),
               web::UrlPath(request.address).str());
    if (!url) return false;
    CURL* easy = transfer.easy.get();
    transfer.headers = ToHeaderList(request.headers.view());
    KeepTransferRules(easy, authorityFile_);  // directly: no proxy
    curl_easy_setopt(easy, CURLOPT_URL, url->c_str());
    if (!request.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers.get());
    // A connection of its own, closed with the transfer: a cancel closes it, and nothing is
    // left open for a later download.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    if (browserCookies_) {
        for (const std::string& cookie : browserCookies_())
            curl_easy_setopt(easy, CURLOPT_COOKIELIST, cookie.c_str());
    }
    // The wait limit bounds connecting and, as a speed below one byte a second over that long
    // (in whole seconds, at least one), every wait for the next bytes. libcurl averages the
    // speed over its last few seconds, so it notices a silent server up to five seconds later.
    const std::chrono::milliseconds wait = options_.timeoutOverride.value_or(request.waitLimit);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(wait.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::chrono::seconds::rep>(
                         std::chrono::ceil<std::chrono::seconds>(wait).count(), 1)));
    curl_easy_setopt(
        easy, CURLOPT_TIMEOUT_MS,
        static_cast<long>(std::max<std::chrono::milliseconds::rep>(request.totalTime.count(), 1)));
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    return true;
}

void CurlDownloads::Schedule() {
    if (drive_ || transfers_.empty()) return;
    drive_ = timers_.Start(interval_, [this] {
        drive_.reset();
        Drive();
    });
}

void CurlDownloads::Drive() {
    int running = 0;
    if (multi_) curl_multi_perform(multi_.get(), &running);
    std::size_t received = 0;
    for (const auto& transfer : transfers_) received += transfer->received;
    const bool moved = received != received_ || running != running_;
    received_ = received;
    running_ = running;
    interval_ = moved ? kQuickestDrive : std::min(interval_ * 2, kDriveInterval);
    int queued = 0;
    while (CURLMsg* message = multi_ ? curl_multi_info_read(multi_.get(), &queued) : nullptr) {
        if (message->msg != CURLMSG_DONE) continue;
        void* found = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &found);
        auto* transfer = static_cast<Transfer*>(found);
        transfer->ended = true;
        transfer->result = message->data.result;
    }
    // The ended ones leave the multi handle before any report runs: a report may start, or
    // cancel, any other download.
    std::vector<std::shared_ptr<Transfer>> ended;
    for (const auto& transfer : transfers_) {
        if (transfer->ended) ended.push_back(transfer);
    }
    for (const auto& transfer : ended) Drop(transfer);
    Schedule();
    for (const auto& transfer : ended) {
        if (transfer->cancelled) continue;  // an earlier report let it go
        transfer->cancelled = true;         // it reports once
        const Done done = std::move(transfer->done);
        done(transfer->Outcome());
    }
}

// Takes the transfer out of the multi handle (closing its connection) and out of the list.
void CurlDownloads::Drop(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->inMulti) {
        curl_multi_remove_handle(multi_.get(), transfer->easy.get());
        transfer->inMulti = false;
    }
    std::erase(transfers_, transfer);
    if (transfers_.empty()) drive_.reset();
}

}  // namespace plakaru::platform::curl
