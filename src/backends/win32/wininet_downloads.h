#pragma once
// Picture downloads on WinINet: each download runs on a worker thread of its own with its own
// Internet, connection and request handles, in WinINet's synchronous calls, and hands its
// outcome back to the GUI thread by a message to a message-only window that this object owns,
// which the normal message loop dispatches.
//
// A cancel (destroying the download) closes the download's handles from the GUI thread:
// WinINet documents that closing a handle cancels the synchronous operations pending on it, so
// the worker's blocked call returns with a failure and the worker ends. The worker shares only
// a state block of its own with the GUI thread, never the GUI thread's objects: a worker whose
// download was cancelled, or whose downloads object is gone, drops its outcome.
//
// The total time limit is a window timer: when it passes first, the handles are closed as for a
// cancel and the download reports its failure.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/downloads.h"
#include "platform/internet_client.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

class WinInetDownloads final : public Downloads {
public:
    // The options' time-out override replaces the connect, send and receive time-outs (the
    // requests' wait limit).
    explicit WinInetDownloads(InternetClientOptions options = {});
    ~WinInetDownloads() override;
    WinInetDownloads(const WinInetDownloads&) = delete;
    WinInetDownloads& operator=(const WinInetDownloads&) = delete;

    std::unique_ptr<Download> Start(const DownloadRequest& request, Done done) override;

    // Worker threads of every downloads object that have not ended yet (tests look at it).
    [[nodiscard]] static int WorkersRunning();

    struct Shared;

private:
    class Handle;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Report(UINT_PTR id, bool timedOut);
    void Forget(UINT_PTR id);

    InternetClientOptions options_;
    HWND window_ = nullptr;  // message-only: it receives the workers' reports and the time limits
    UINT_PTR nextId_ = 1;
    struct Entry {
        std::shared_ptr<Shared> shared;
        Done done;
    };
    std::map<UINT_PTR, Entry> under_;  // started, neither reported nor cancelled
};

}  // namespace plakaru::platform::win32
