#include "backends/win32/wininet_async.h"

namespace plakaru::platform::win32 {
namespace {

std::atomic<int> requestsHeld{0};

}  // namespace

AsyncCall CallStarted(BOOL returned) {
    if (returned != FALSE) return AsyncCall::Done;
    return GetLastError() == ERROR_IO_PENDING ? AsyncCall::Pending : AsyncCall::Failed;
}

AsyncRequest::AsyncRequest(HWND window, UINT message, WPARAM id)
    : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), window_(window), message_(message), id_(id) {
    ++requestsHeld;
}

AsyncRequest* AsyncRequest::Make(HWND window, UINT message, WPARAM id) {
    auto* made = new AsyncRequest(window, message, id);  // freed at its handle's closing
    if (made->event_) return made;
    delete made;
    --requestsHeld;
    return nullptr;
}

bool AsyncRequest::Listen(HINTERNET internet) {
    return InternetSetStatusCallbackA(internet, &AsyncRequest::StatusCallback) !=
           INTERNET_INVALID_STATUS_CALLBACK;
}

void AsyncRequest::Arm() {
    completed_.store(false, std::memory_order_relaxed);
    ResetEvent(event_.get());
}

int AsyncRequest::Held() {
    return requestsHeld.load();
}

// On one of WinINet's threads, or inside the call that closes the handle. Handles made with no
// context (the session and the connection) never reach it: WinINet calls back only for a
// non-zero context.
void CALLBACK AsyncRequest::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                                           DWORD length) {
    auto* request = reinterpret_cast<AsyncRequest*>(context);  // NOLINT: WinINet hands back our own value
    if (request == nullptr) return;
    if (status == INTERNET_STATUS_REQUEST_COMPLETE && information != nullptr &&
        length >= sizeof(INTERNET_ASYNC_RESULT)) {
        request->Complete(*static_cast<const INTERNET_ASYNC_RESULT*>(information));
    } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
        delete request;
        --requestsHeld;
    }
}

void AsyncRequest::Complete(const INTERNET_ASYNC_RESULT& result) {
    succeeded_ = result.dwResult != 0;
    completed_.store(true, std::memory_order_release);
    SetEvent(event_.get());
    if (window_ != nullptr) PostMessageW(window_, message_, id_, 0);
}

}  // namespace plakaru::platform::win32
