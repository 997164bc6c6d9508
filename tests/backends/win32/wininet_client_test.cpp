// The request routine's cases (tests/backends/curl/internet_client_cases.cpp) run on the WinINet client,
// and what only the WinINet client has to do itself. What the rows below rely on, as the
// platform documents it:
// - InternetCloseHandle: "Once an API has returned ERROR_IO_PENDING, it is safe to call
//   InternetCloseHandle to cancel that I/O, as long as no subsequent API calls will be issued
//   with the handle"; the function "terminates any pending operations on the handle" (Remarks).
//   The client's sessions are asynchronous (INTERNET_FLAG_ASYNC), so a send given up at its
//   limit is ended by the handle's close.
// - MsgWaitForMultipleObjectsEx: without MWMO_INPUTAVAILABLE, the wait "does not return if there
//   is unread input of the specified type in the message queue after the thread has called a
//   function to check the queue"; PeekMessage is such a function. With the flag, "the function
//   returns if input exists for the queue, even if the input has been seen (but not removed)".

#include "backends/win32/wininet_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "console_event_loop.h"
#include "backends/curl/internet_client_cases.h"
#include "backends/curl/loopback_server.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/windows_api.h"
#include "web/http_fetch.h"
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

using namespace std::chrono_literals;
using platform::win32::Win32EventLoop;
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
        const auto internet =
            client.Open(Text(web::testing::kAgent), platform::AccessType::Direct, Text(), 0);
        const auto connection = client.Connect(internet, Text("127.0.0.1"), server.port());
        const auto request =
            client.OpenRequest(connection, Text("GET"), Text("/"), Text("HTTP/1.1"), platform::kFlagReload);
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

// WinINet keeps one cookie store for the whole process, and the browser controls of the program
// use it too: a session cookie that a generator's page got stays for the picture's download and
// for the page's own later requests. Closing a download's last handle must not end that session.
// (The cookie's path keeps it off the other tests' requests in this process.)
TEST(WinInetClient, ASessionCookieOutlivesTheHandlesOfTheRequestThatGotIt) {
    console::ConsoleEventLoop events{[] {}};
    WinInetClient client(events);
    const LoopbackServer server([](const std::string& request, int) {
        if (request.starts_with("GET /outliving/make ")) {
            return Reply{
                HttpResponse("200 OK", "made", "Set-Cookie: plakaru_outliving=kept; Path=/outliving\r\n")};
        }
        return Reply{HttpResponse("200 OK", "picture")};
    });
    EXPECT_EQ(web::HttpFetch(client, events, Text(server.Address("/outliving/make"))),
              Bytes(std::string("made")));
    EXPECT_EQ(web::HttpFetch(client, events, Text(server.Address("/outliving/preview.gif"))),
              Bytes(std::string("picture")));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2U);
    // Other cookies of the process's store may share the line.
    const std::size_t line = requests[1].find("\r\nCookie: ");
    ASSERT_NE(line, std::string::npos) << requests[1];
    const std::string cookies = requests[1].substr(line + 10, requests[1].find("\r\n", line + 2) - line - 10);
    EXPECT_NE(("; " + cookies + ";").find("; plakaru_outliving=kept;"), std::string::npos) << cookies;
}

// What a timer of the GUI thread and a slow server's thread share.
struct TimerAndServer {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool tickedBeforeTheAnswer = false;
};
TimerAndServer* timerAndServer = nullptr;

// The timer's handler: notes the tick, then stays in its pass until the server has answered.
void CALLBACK StayUntilAnswered(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    std::unique_lock lock(timerAndServer->mutex);
    timerAndServer->tickedBeforeTheAnswer = !timerAndServer->answered;
    timerAndServer->changed.wait_for(lock, 10s, [] { return timerAndServer->answered; });
}

// While WinINet waits for a slow server's header block, the program's own events go on: here a
// timer of the GUI thread (WM_TIMER, dispatched by the event loop's pass) fires during the wait.
// Its handler then stays in its pass until the server has answered, as a message box left open
// during a download would; that time is not the request's, so the request still succeeds within
// a limit shorter than the server's delay.
TEST(WinInetClient, EventsRunWhileTheHeaderBlockIsAwaitedAndTheirTimeIsNotCounted) {
    TimerAndServer state;
    timerAndServer = &state;
    const LoopbackServer server([&state](const std::string&, int) {
        Reply reply;
        reply.more = [&state] {
            std::this_thread::sleep_for(2s);  // a slow server holds its header block back
            const std::lock_guard lock(state.mutex);
            state.answered = true;
            state.changed.notify_all();
            return HttpResponse("200 OK", "late");
        };
        return reply;
    });

    Win32EventLoop events;
    WinInetClient client(events);
    const auto internet = client.Open(Text(web::testing::kAgent), platform::AccessType::Direct, Text(), 0);
    const auto connection = client.Connect(internet, Text("127.0.0.1"), server.port());
    const auto request =
        client.OpenRequest(connection, Text("GET"), Text("/"), Text("HTTP/1.1"), platform::kFlagReload);
    // The only time-out set: the request's limit is far shorter than the server's delay.
    ASSERT_TRUE(client.SetOption(request, platform::InternetOption::ConnectTimeout, 500));

    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &StayUntilAnswered);
    ASSERT_NE(timer, 0U);
    const bool sent = client.SendRequest(request, Text(), Bytes());
    KillTimer(nullptr, timer);
    {
        const std::lock_guard lock(state.mutex);
        EXPECT_TRUE(state.tickedBeforeTheAnswer) << "the timer did not fire while the request waited";
    }
    EXPECT_TRUE(sent);
    char piece[16] = {};
    std::size_t read = 0;
    EXPECT_TRUE(client.ReadFile(request, piece, sizeof piece, read));
    EXPECT_EQ(std::string(piece, read), "late");
    for (const auto handle : {request, connection, internet}) client.CloseHandle(handle);
    timerAndServer = nullptr;
}

// What the timer that ends the program and the server's thread share.
struct QuitAndServer {
    Win32EventLoop* events = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool quit = false;
};
QuitAndServer* quitAndServer = nullptr;

void CALLBACK EndTheProgram(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    quitAndServer->events->Quit(0);  // the window closed during the download
    const std::lock_guard lock(quitAndServer->mutex);
    quitAndServer->quit = true;
    quitAndServer->changed.notify_all();
}

// The program ends from an event pass while the header block is awaited: the request is given up
// at once, though the server answers right after, as the reads are.
TEST(WinInetClient, TheWaitForTheHeaderBlockEndsWhenTheProgramEnds) {
    QuitAndServer state;
    Win32EventLoop events;
    state.events = &events;
    quitAndServer = &state;
    const LoopbackServer server([&state](const std::string&, int) {
        Reply reply;
        reply.more = [&state] {
            std::unique_lock lock(state.mutex);
            state.changed.wait_for(lock, 10s, [&state] { return state.quit; });
            return HttpResponse("200 OK", "too late");
        };
        return reply;
    });
    WinInetClient client(events);
    const auto internet = client.Open(Text(web::testing::kAgent), platform::AccessType::Direct, Text(), 0);
    const auto connection = client.Connect(internet, Text("127.0.0.1"), server.port());
    const auto request =
        client.OpenRequest(connection, Text("GET"), Text("/"), Text("HTTP/1.1"), platform::kFlagReload);
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &EndTheProgram);
    ASSERT_NE(timer, 0U);
    EXPECT_FALSE(client.SendRequest(request, Text(), Bytes()));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(events.Ending());
    for (const auto handle : {request, connection, internet}) client.CloseHandle(handle);
    quitAndServer = nullptr;
}

// A server that sends one header line after another never ends the send; the client gives the
// request up once the time-outs set on it have passed, and the request's close then ends the
// pending send: the server sees its connection closed, long before the drip would end.
// Wine's WinINet goes on reading a pending send's header lines after the close, until they end,
// so there the row cannot hold; it does on Windows.
TEST(WinInetClient, ASendGivenUpAtItsLimitEndsWithTheRequestsClose) {
    if (testing::ClientUnderTest() == testing::ClientKind::WinInetUnderWine) {
        GTEST_SKIP() << "Wine's WinINet does not end a pending send when its handle is closed";
    }
    LoopbackServer server([](const std::string&, int) {
        Reply reply("HTTP/1.1 200 OK\r\n");
        reply.repeat = "X-Drip: 1\r\n";
        reply.interval = 100ms;
        return reply;
    });
    Win32EventLoop events;
    WinInetClient client(events);
    const auto internet = client.Open(Text(web::testing::kAgent), platform::AccessType::Direct, Text(), 0);
    const auto connection = client.Connect(internet, Text("127.0.0.1"), server.port());
    const auto request =
        client.OpenRequest(connection, Text("GET"), Text("/"), Text("HTTP/1.1"), platform::kFlagReload);
    ASSERT_TRUE(client.SetOption(request, platform::InternetOption::ConnectTimeout, 500));
    EXPECT_FALSE(client.SendRequest(request, Text(), Bytes()));
    ASSERT_EQ(server.ClosedByClient(), 0U);  // the drip is still under way
    for (const auto handle : {request, connection, internet}) client.CloseHandle(handle);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (server.ClosedByClient() == 0 && std::chrono::steady_clock::now() < end) events.WaitForInput(20ms);
    EXPECT_EQ(server.ClosedByClient(), 1U) << "the send went on after its request was closed";
}

// What a message of the GUI thread and a server that waits for it share.
struct MessageAndServer {
    std::mutex mutex;
    std::condition_variable changed;
    bool handled = false;
};

LRESULT CALLBACK NoteTheMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
    auto* state = reinterpret_cast<MessageAndServer*>(lParam);
    const std::lock_guard lock(state->mutex);
    state->handled = true;
    state->changed.notify_all();
    return 0;
}

// A message that a look at the queue has already seen, but left there, still runs while the
// header block is awaited: here the server answers only once it has run, so a wait that slept
// past it would give the request up at its limit.
TEST(WinInetClient, AMessageAlreadySeenRunsWhileTheHeaderBlockIsAwaited) {
    MessageAndServer state;
    const LoopbackServer server([&state](const std::string&, int) {
        Reply reply;
        reply.more = [&state] {
            std::unique_lock lock(state.mutex);
            state.changed.wait_for(lock, 20s, [&state] { return state.handled; });
            return HttpResponse("200 OK", "answered");
        };
        return reply;
    });
    WNDCLASSW type{};
    type.lpfnWndProc = &NoteTheMessage;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"PlakaruSeenMessage";
    RegisterClassW(&type);
    const HWND window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    Win32EventLoop events;
    WinInetClient client(events);
    const auto internet = client.Open(Text(web::testing::kAgent), platform::AccessType::Direct, Text(), 0);
    const auto connection = client.Connect(internet, Text("127.0.0.1"), server.port());
    const auto request =
        client.OpenRequest(connection, Text("GET"), Text("/"), Text("HTTP/1.1"), platform::kFlagReload);
    ASSERT_TRUE(client.SetOption(request, platform::InternetOption::ConnectTimeout, 3000));
    ASSERT_NE(PostMessageW(window, WM_APP, 0, reinterpret_cast<LPARAM>(&state)), FALSE);
    MSG seen;
    ASSERT_NE(PeekMessageW(&seen, nullptr, 0, 0, PM_NOREMOVE), FALSE);  // seen, and left in the queue
    EXPECT_TRUE(client.SendRequest(request, Text(), Bytes()));
    {
        const std::lock_guard lock(state.mutex);
        EXPECT_TRUE(state.handled);
    }
    for (const auto handle : {request, connection, internet}) client.CloseHandle(handle);
    DestroyWindow(window);
}

}  // namespace
}  // namespace plakaru
