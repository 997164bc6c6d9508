// The request routine's cases (tests/curl/internet_client_cases.cpp) run on the WinINet client,
// and what only the WinINet client has to do itself.

#include "platform/win32/wininet_client.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>

#include "console_event_loop.h"
#include "curl/internet_client_cases.h"
#include "curl/loopback_server.h"
#include "web/request_lines.h"

namespace plakaru {
namespace testing {

// Wine's ntdll names its version; Windows' own has no such export.
ClientKind ClientUnderTest() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    return wine ? ClientKind::WinInetUnderWine : ClientKind::WinInet;
}

std::unique_ptr<platform::InternetClient> MakeClientUnderTest(
    platform::EventLoop& events, std::optional<std::chrono::milliseconds> timeout) {
    return std::make_unique<platform::win32::WinInetClient>(
        events, platform::InternetClientOptions{.timeoutOverride = timeout});
}

}  // namespace testing

namespace {

using platform::win32::WinInetClient;
using testing::HttpResponse;
using testing::LoopbackServer;
using testing::Reply;

LoopbackServer::Responder Answering(std::string response) {
    return [response](const std::string&, int) { return Reply{response}; };
}

// WinINet hands back a body cut short by the server as if it were whole; the client compares
// what arrived with Content-Length and reports the end of a short body as a failed read.
TEST(WinInetClient, TheEndOfABodyShorterThanItsLengthIsAFailedRead) {
    console::ConsoleEventLoop events{[] {}};
    WinInetClient client(events);
    const struct {
        const char* name;
        std::string response;
        bool lastReadSucceeds;
    } rows[] = {
        {"whole", HttpResponse("200 OK", std::string(600, 'w')), true},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(600, 's'), false},
        {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(600, 'n'), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LoopbackServer server(Answering(row.response));
        const auto internet = client.Open(Text(web::testing::kAgent), platform::AccessType::Direct, Text(), 0);
        const auto connection = client.Connect(internet, Text("127.0.0.1"), server.port());
        const auto request = client.OpenRequest(connection, Text("GET"), Text("/"), Text("HTTP/1.1"),
                                                platform::kFlagReload);
        ASSERT_TRUE(client.SendRequest(request, Text(), Bytes()));
        std::size_t total = 0;
        std::size_t read = 0;
        bool succeeded = true;
        char piece[512];
        do {
            succeeded = client.ReadFile(request, piece, sizeof piece, read);
            total += read;
        } while (read != 0);
        EXPECT_EQ(total, 600U);
        EXPECT_EQ(succeeded, row.lastReadSucceeds);
        for (const auto handle : {request, connection, internet}) client.CloseHandle(handle);
    }
}

}  // namespace
}  // namespace plakaru
