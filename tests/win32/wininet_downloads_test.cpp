// The picture downloads' cases (tests/curl/download_cases.cpp) on WinINet, each download on a
// worker thread of its own, its outcome dispatched by the message loop. What the rows rely on,
// as WinINet documents it:
// - InternetCloseHandle on a handle cancels the synchronous operations pending on it, and they
//   return with a failure: the cancel row closes the request, connection and Internet handles
//   from the GUI thread while the worker waits in InternetReadFile for the next trickled byte,
//   and the worker then ends.
// - HttpQueryInfo with HTTP_QUERY_RAW_HEADERS_CRLF gives the final response's whole header block
//   (the status line and the 404 row's status).
// - WinINet follows a redirect by itself within http and https (the redirect row).
// - Cookies set with InternetSetCookie live in the process's one store and go with every request
//   to their address, as the browser control's own do (the cookie row).
// - InternetReadFile reports a body cut short by the server as ended (read of 0 bytes): the
//   length row relies on the download's own check against the announced length.

#include "platform/win32/wininet_downloads.h"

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
