#pragma once
// Picture downloads on libcurl's multi interface, on the GUI thread and without a thread of
// their own: every transfer lives in one multi handle that a short timer of the event loop
// drives while any is under way, so any number go on at once and a report never runs inside
// another's. Destroying a download removes its transfer from the multi handle at once, which
// closes its connection. Each transfer has a connection of its own (none is kept for another),
// starts with the browsers' cookies and keeps the cookies its responses set to itself.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/curl/curl_handles.h"
#include "backends/curl/curl_internet_client.h"
#include "platform/downloads.h"
#include "platform/hidden_browsers.h"
#include "platform/internet_client.h"

namespace plakaru::platform::curl {

class CurlDownloads final : public Downloads {
public:
    // `timers` drive the transfers and must outlive this object, which must outlive its
    // downloads. The options' time-out override replaces the requests' wait limit. `authorityFile`,
    // when named, holds the authorities https certificates are checked against in place of the
    // system's (a test's own).
    explicit CurlDownloads(Timers& timers, InternetClientOptions options = {},
                           BrowserCookieLines browserCookies = {}, std::string authorityFile = {});
    ~CurlDownloads() override;
    CurlDownloads(const CurlDownloads&) = delete;
    CurlDownloads& operator=(const CurlDownloads&) = delete;

    std::unique_ptr<Download> Start(const DownloadRequest& request, Done done) override;

    // Downloads whose transfer is still under way (tests look at it).
    [[nodiscard]] std::size_t UnderWay() const { return transfers_.size(); }

private:
    struct Transfer;
    class Handle;

    bool Configure(Transfer& transfer, const DownloadRequest& request);
    void Schedule();
    void Drive();
    void Drop(const std::shared_ptr<Transfer>& transfer);

    CurlLibrary library_;
    Timers& timers_;
    InternetClientOptions options_;
    BrowserCookieLines browserCookies_;
    std::string authorityFile_;
    MultiHandle multi_;
    std::vector<std::shared_ptr<Transfer>> transfers_;  // started, not yet reported or cancelled
    std::unique_ptr<Timer> drive_;
    std::chrono::milliseconds interval_{1};  // until the next drive
    std::size_t received_ = 0;               // bytes of every answer, at the last drive
    int running_ = 0;                        // transfers libcurl still runs, at the last drive
};

}  // namespace plakaru::platform::curl
