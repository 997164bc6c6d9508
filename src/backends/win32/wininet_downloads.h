#pragma once
// Picture downloads on WinINet in its asynchronous mode (backends/win32/wininet_async.h): each
// download has its own session, connection and request handles, every call on them is made on
// the GUI thread, and a call that pends reports its end by a message to a message-only window
// that this object owns, which the normal message loop dispatches. The session takes the
// system's proxy settings (INTERNET_OPEN_TYPE_PRECONFIG), as the browser control does, so a
// network that reaches the web only through a proxy serves the pictures as it serves the pages.
//
// A cancel (destroying the download) and a passed total time limit (a window timer) close the
// download's handles from the GUI thread, where no call on them is under way: a pending call is
// so cancelled, as WinINet documents, and nothing is asked of those handles again.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/downloads.h"
#include "platform/internet_client.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

class AsyncRequest;

class WinInetDownloads final : public Downloads {
public:
    // The options' time-out override replaces the connect, send and receive time-outs (the
    // requests' wait limit).
    explicit WinInetDownloads(InternetClientOptions options = {});
    ~WinInetDownloads() override;
    WinInetDownloads(const WinInetDownloads&) = delete;
    WinInetDownloads& operator=(const WinInetDownloads&) = delete;

    std::unique_ptr<Download> Start(const DownloadRequest& request, Done done) override;

private:
    class Handle;
    struct Under;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Open(Under& under, const DownloadRequest& request, UINT_PTR id);
    // Goes on from where the download stands until a call pends or the download ends.
    void Advance(UINT_PTR id);
    // The download ends: its handles close, and its report runs unless it was let go.
    void End(UINT_PTR id, bool report);

    InternetClientOptions options_;
    HWND window_ = nullptr;  // message-only: it receives the completions and the time limits
    std::map<UINT_PTR, std::unique_ptr<Under>> under_;  // started, neither reported nor cancelled
};

}  // namespace plakaru::platform::win32
