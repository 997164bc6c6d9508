// The picture downloads' cases (tests/backends/curl/download_cases.cpp) on WinINet, each download on a
// worker thread of its own, its outcome dispatched by the message loop. What the rows rely on,
// as WinINet documents it:
// - InternetCloseHandle "terminates pending operations on the handle and discards outstanding
//   data. If a thread is blocking a call to Wininet.dll, another thread in the application can
//   call InternetCloseHandle on the Internet handle being used by the first thread to cancel the
//   operation and unblock the first thread" (InternetCloseHandle, Remarks). The cancel case closes
//   the request, connection and Internet handles from the GUI thread while the worker waits for
//   the next trickled byte; the worker then ends and the connection closes. Wine's WinINet does not
//   unblock the pending call: there the worker ends when the next byte comes (within a second of
//   the trickle), since it looks at the cancel after every wait; the case holds on both.
// - HttpQueryInfo with HTTP_QUERY_RAW_HEADERS_CRLF gives the final response's whole header block
//   (the status line and the 404 row's status).
// - WinINet follows a redirect by itself within http and https (the redirect row).
// - Cookies set with InternetSetCookie live in the process's one store and go with every request
//   to their address, as the browser control's own do (the cookie row).
// - InternetReadFile reports a body cut short by the server as ended (read of 0 bytes): the
//   length row relies on the download's own check against the announced length.

#include "backends/win32/wininet_downloads.h"

#include <wininet.h>

#include <thread>

#include "download_cases.h"

namespace plakaru::testing {

std::unique_ptr<platform::Downloads> MakeDownloadsUnderTest(const std::string& address, const std::string& name,
                                                            const std::string& value) {
    InternetSetCookieA(address.c_str(), name.c_str(), value.c_str());
    return std::make_unique<platform::win32::WinInetDownloads>();
}

bool RunEventsUntil(const std::function<bool()>& until, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!until()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

bool DownloadsLeftNothingBehind(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (platform::win32::WinInetDownloads::WorkersRunning() != 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace plakaru::testing
