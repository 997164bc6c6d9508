#pragma once
// WinINet's asynchronous mode, as both Internet clients of the program use it.
//
// Every WinINet call on a request is made on the GUI thread, and only there. A call that cannot
// complete at once returns ERROR_IO_PENDING, and WinINet tells its end later, on a thread of its
// own, through the status callback: INTERNET_STATUS_REQUEST_COMPLETE with the call's Boolean
// result. Closing the request's handle then is WinINet's documented cancel: "Once an API has
// returned ERROR_IO_PENDING, it is safe to call InternetCloseHandle to cancel that I/O, as long
// as no subsequent API calls will be issued with the handle" (InternetCloseHandle, Remarks). So
// no handle is ever closed while another thread is inside a call on it, and no call is made on a
// handle after it was closed.
//
// The request's context block (AsyncRequest) is what the callback reaches. The pending calls
// write into its buffers, so it belongs to WinINet from the handle's close on, and the callback
// frees it at INTERNET_STATUS_HANDLE_CLOSING, which "will be the last callback made from a
// handle". Until its owner closes the handle, the owner alone reads it, after the completion was
// told.

#include <atomic>
#include <string>

#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/windows_api.h"

// clang-format off
#include <wininet.h>
// clang-format on

namespace plakaru::platform::win32 {

// How one WinINet call on a request went.
enum class AsyncCall { Done, Pending, Failed };

// The call's return value read at once: TRUE, FALSE with ERROR_IO_PENDING, or another failure.
[[nodiscard]] AsyncCall CallStarted(BOOL returned);

class AsyncRequest {
public:
    // A completion is told by setting the event (the request routine waits on it) and, when a
    // window is given, by posting `message` with `id` as its wParam (the picture downloads).
    static AsyncRequest* Make(HWND window = nullptr, UINT message = 0, WPARAM id = 0);
    AsyncRequest(const AsyncRequest&) = delete;
    AsyncRequest& operator=(const AsyncRequest&) = delete;

    // The value WinINet carries as the request's context.
    [[nodiscard]] DWORD_PTR Context() { return reinterpret_cast<DWORD_PTR>(this); }  // NOLINT
    // Sets the callback on a session handle opened with INTERNET_FLAG_ASYNC; the handles made
    // from it inherit it.
    static bool Listen(HINTERNET internet);

    // Before each call that may pend: the last completion is forgotten.
    void Arm();
    [[nodiscard]] bool Completed() const { return completed_.load(std::memory_order_acquire); }
    // The pending call's Boolean result; read once Completed().
    [[nodiscard]] bool Succeeded() const { return succeeded_; }
    [[nodiscard]] HANDLE CompletedEvent() const { return event_.get(); }

    // Request blocks WinINet has not let go yet, in every client of the process (tests look at it).
    [[nodiscard]] static int Held();

    // What the pending calls read from and write into: it stays as long as WinINet may use it.
    std::string headers;
    std::string body;
    std::string piece;
    DWORD available = 0;
    DWORD got = 0;

private:
    AsyncRequest(HWND window, UINT message, WPARAM id);
    ~AsyncRequest() = default;
    static void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                                        DWORD length);
    void Complete(const INTERNET_ASYNC_RESULT& result);

    OwnedHandle event_;  // manual reset: set at a completion, reset by Arm
    HWND window_;
    UINT message_;
    WPARAM id_;
    std::atomic<bool> completed_{false};
    bool succeeded_ = false;  // written before completed_ is published
};

}  // namespace plakaru::platform::win32
