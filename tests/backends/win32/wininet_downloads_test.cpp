// The picture downloads' cases (tests/backends/curl/download_cases.cpp) on WinINet in its asynchronous
// mode, every call made on the GUI thread and each completion dispatched by the message loop.
// What the rows rely on, as WinINet documents it:
// - HttpQueryInfo with HTTP_QUERY_RAW_HEADERS_CRLF gives the final response's whole header block
//   (the status line and the 404 row's status).
// - WinINet follows a redirect by itself within http and https (the redirect row).
// - Cookies set with InternetSetCookie live in the process's one store and go with every request
//   to their address, as the browser control's own do (the cookie row).
// - InternetReadFile reports a body cut short by the server as ended (read of 0 bytes): the
//   length row relies on the download's own check against the announced length.
// - The downloads' sessions are asynchronous: "Once an API has returned ERROR_IO_PENDING, it is
//   safe to call InternetCloseHandle to cancel that I/O, as long as no subsequent API calls will
//   be issued with the handle"; InternetCloseHandle "terminates any pending operations on the
//   handle and discards any outstanding data" (InternetCloseHandle, Remarks). The cancel case
//   closes the handles on the GUI thread, the only thread that calls WinINet, while a read is
//   pending, and the server sees its connection closed. WinINet's last callback for the request,
//   INTERNET_STATUS_HANDLE_CLOSING ("the last callback made from a handle"), lets its block go,
//   which is what "left nothing behind" waits for.
// - INTERNET_OPEN_TYPE_PRECONFIG "retrieves the proxy or direct configuration from the
//   registry" (InternetOpen, dwAccessType): the proxy row sets the current user's Internet
//   Settings (ProxyEnable, ProxyServer, ProxyOverride), as the system's proxy dialog writes them.

#include "backends/win32/wininet_downloads.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <optional>
#include <string>
#include <vector>

#include "download_cases.h"
#include "loopback_server.h"
#include "backends/win32/wininet_async.h"

namespace plakaru::testing {

std::unique_ptr<platform::Downloads> MakeDownloadsUnderTest(const std::string& address,
                                                            const std::string& name,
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
    // WinINet lets a request's block go with its last callback, which may come on its own thread.
    while (platform::win32::AsyncRequest::Held() != 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        RunEventsUntil([] { return false; }, std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace plakaru::testing

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The current user's proxy settings for as long as it lives; the earlier ones come back after.
class ProxySettings {
public:
    ProxySettings(const std::wstring& server, const std::wstring& bypass) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key_, nullptr);
        for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride"}) Keep(name);
        const DWORD enabled = 1;
        RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled),
                       sizeof enabled);
        SetText(L"ProxyServer", server);
        SetText(L"ProxyOverride", bypass);
    }
    ~ProxySettings() {
        for (const Earlier& earlier : earlier_) {
            if (earlier.value) {
                RegSetValueExW(key_, earlier.name, 0, earlier.type, earlier.value->data(),
                               static_cast<DWORD>(earlier.value->size()));
            } else {
                RegDeleteValueW(key_, earlier.name);
            }
        }
        RegCloseKey(key_);
    }
    ProxySettings(const ProxySettings&) = delete;
    ProxySettings& operator=(const ProxySettings&) = delete;

private:
    struct Earlier {
        const wchar_t* name;
        DWORD type = 0;
        std::optional<std::vector<BYTE>> value;
    };
    void Keep(const wchar_t* name) {
        Earlier earlier{name, 0, std::nullopt};
        DWORD size = 0;
        if (RegQueryValueExW(key_, name, nullptr, &earlier.type, nullptr, &size) == ERROR_SUCCESS) {
            earlier.value.emplace(size);
            RegQueryValueExW(key_, name, nullptr, &earlier.type, earlier.value->data(), &size);
        }
        earlier_.push_back(std::move(earlier));
    }
    void SetText(const wchar_t* name, const std::wstring& text) {
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    HKEY key_ = nullptr;
    std::vector<Earlier> earlier_;
};

// On a network that reaches the web only through a proxy, the browser control loads its pages
// through the proxy the system is set to; the picture downloads go the same way. The picture's
// host here has no address at all (".invalid" never resolves): only the proxy can fetch it.
// Loopback stays direct, so the other tests of this prefix that run meanwhile are not touched.
TEST(WinInetDownloads, APictureComesThroughTheSystemsProxy) {
    const std::string picture("GIF89a\x01\x00\x01\x00 through the proxy", 28);
    LoopbackServer proxy(
        [&picture](const std::string&, int) { return Reply(HttpResponse("200 OK", picture)); });
    const ProxySettings settings(L"127.0.0.1:" + std::to_wstring(proxy.port()),
                                 L"<local>;127.0.0.1;localhost");
    platform::win32::WinInetDownloads downloads;
    platform::DownloadRequest request;
    request.address = Text("http://plakaru-picture.invalid/p.gif");
    request.agent = Text("Plakaru test");
    request.totalTime = 20s;
    std::optional<platform::DownloadOutcome> outcome;
    const auto download =
        downloads.Start(request, [&outcome](platform::DownloadOutcome given) { outcome = std::move(given); });
    ASSERT_TRUE(RunEventsUntil([&outcome] { return outcome.has_value(); }, 20s));
    ASSERT_TRUE(outcome->body.has_value()) << "status " << outcome->status;
    EXPECT_EQ(std::string(outcome->body->view()), picture);
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The request line names the whole address, as a proxy is asked (the port may be spelt out).
    const std::string line = requests[0].substr(0, requests[0].find("\r\n"));
    EXPECT_TRUE(line == "GET http://plakaru-picture.invalid/p.gif HTTP/1.1" ||
                line == "GET http://plakaru-picture.invalid:80/p.gif HTTP/1.1")
        << line;
}

}  // namespace
}  // namespace plakaru::testing
