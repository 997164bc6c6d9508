#include "download_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "loopback_server.h"

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPicture = "GIF89a\x01\x00\x01\x00 a picture's bytes";
// Far longer than any wait below: a download of it ends only by a cancel.
constexpr int kTrickleSeconds = 120;

platform::DownloadRequest RequestFor(const std::string& address, std::size_t maxBodyBytes = 1 << 20) {
    platform::DownloadRequest request;
    request.address = Text(address);
    request.agent = Text("Plakaru test");
    request.headers = Text("Accept: */*\r\n");
    request.maxBodyBytes = maxBodyBytes;
    request.totalTime = 60s;
    return request;
}

// A picture announced at kTrickleSeconds bytes that comes one byte a second.
Reply Trickle() {
    Reply reply("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " +
                std::to_string(kTrickleSeconds) + "\r\n\r\nG");
    reply.repeat = "x";
    reply.interval = 1s;
    return reply;
}

struct Reported {
    bool called = false;
    platform::DownloadOutcome outcome;
};

}  // namespace

// The normal paths. What each row relies on is the download's own rule (platform/downloads.h);
// the platform's client does the rest. The https rows need the test program's https sites.
TEST(Downloads, EachAnswerGivesItsOutcome) {
    const std::string picture(kPicture);
    const std::unique_ptr<HttpsSite> trusted =
        StartHttpsSite(HttpResponse("200 OK", picture), SiteCertificate::Trusted);
    const std::unique_ptr<HttpsSite> otherAuthority =
        StartHttpsSite(HttpResponse("200 OK", picture), SiteCertificate::ByAnotherAuthority);
    const std::unique_ptr<HttpsSite> otherName =
        StartHttpsSite(HttpResponse("200 OK", picture), SiteCertificate::ForAnotherName);
    // A redirect to another scheme must not even connect: this listener counts connections.
    const LoopbackServer ftpListener([](const std::string&, int) { return Reply("", {}, true); });
    const std::filesystem::path localFile = std::filesystem::temp_directory_path() /
                                            ("plakaru-download-target-" + std::to_string(ftpListener.port()));
    std::ofstream(localFile) << picture;
    const auto redirectTo = [](const std::string& location) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    };
    const std::string found = "HTTP/1.1 302 Found";
    struct Row {
        const char* name;
        std::string reply;         // the whole response, as written on the wire
        std::size_t maxBodyBytes;  // the request's size limit
        std::string path;          // requested; "ftp" asks for another scheme
        std::optional<std::string> body;
        int status;
        std::string statusLine;
        std::string requestHas;  // a line the request must carry
        // The https site the row's redirect leads to, and the requests it must see there.
        const std::unique_ptr<HttpsSite>* https = nullptr;
        std::size_t httpsRequests = 0;
    };
    const auto at = [](const std::unique_ptr<HttpsSite>& site, std::string_view path) {
        return site ? site->Address(path) : std::string();
    };
    const std::vector<Row> rows = {
        {"a picture", HttpResponse("200 OK", picture), 1024, "/p.gif", picture, 200, "HTTP/1.1 200 OK",
         "User-Agent: Plakaru test"},
        {"not found, with its status line", HttpResponse("404 Not Found", "no such picture"), 1024, "/p.gif",
         std::string("no such picture"), 404, "HTTP/1.1 404 Not Found", "Accept: */*"},
        {"a body past the size limit, its length not announced",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(64, 'b'), 32, "/p.gif", std::nullopt,
         200, "HTTP/1.1 200 OK", ""},
        {"a body announced past the size limit", HttpResponse("200 OK", std::string(64, 'b')), 32, "/p.gif",
         std::nullopt, 200, "HTTP/1.1 200 OK", ""},
        {"an announced length not met",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + picture, 1024, "/p.gif",
         std::nullopt, 200, "HTTP/1.1 200 OK", ""},
        {"an announced length that is no length",
         "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\nConnection: close\r\n\r\n" + picture, 1024, "/p.gif",
         std::nullopt, 200, "HTTP/1.1 200 OK", ""},
        {"the page's cookie carried", HttpResponse("200 OK", picture), 1024, "/p.gif", picture, 200,
         "HTTP/1.1 200 OK", "Cookie: session=made-by-the-page"},
        {"a redirect followed to the picture", redirectTo("/moved.gif"), 1024, "/p.gif", picture, 200,
         "HTTP/1.1 200 OK", ""},
        {"a redirect followed to https", redirectTo(at(trusted, "/moved.gif")), 1024, "/p.gif", picture, 200,
         "HTTP/1.1 200 OK", "", &trusted, 1},
        {"a redirect to https under a certificate of an authority nobody trusts",
         redirectTo(at(otherAuthority, "/moved.gif")), 1024, "/p.gif", std::nullopt, 302, found, "",
         &otherAuthority, 0},
        {"a redirect to https under a certificate for another host", redirectTo(at(otherName, "/moved.gif")),
         1024, "/p.gif", std::nullopt, 302, found, "", &otherName, 0},
        {"a redirect to ftp is not followed",
         redirectTo("ftp://127.0.0.1:" + std::to_string(ftpListener.port()) + "/x"), 1024, "/p.gif",
         std::nullopt, 302, found, ""},
        {"a redirect to a local file is not followed", redirectTo("file://" + localFile.generic_string()),
         1024, "/p.gif", std::nullopt, 302, found, ""},
        {"another scheme is never requested", HttpResponse("200 OK", picture), 1024, "ftp", std::nullopt, 0,
         "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.https != nullptr && !*row.https) {
            std::printf("%s: skipped, this test program has no https site\n", row.name);
            continue;
        }
        LoopbackServer server([&row, &picture](const std::string& request, int) {
            if (request.starts_with("GET /moved.gif ")) return Reply(HttpResponse("200 OK", picture));
            return Reply(row.reply);
        });
        const std::string address = row.path == "ftp"
                                        ? "ftp://127.0.0.1:" + std::to_string(server.port()) + "/p.gif"
                                        : server.Address(row.path);
        const auto downloads = MakeDownloadsUnderTest(server.Address("/"), "session", "made-by-the-page");
        Reported reported;
        auto download =
            downloads->Start(RequestFor(address, row.maxBodyBytes), [&](platform::DownloadOutcome outcome) {
                EXPECT_FALSE(reported.called);
                reported = {true, std::move(outcome)};
            });
        EXPECT_FALSE(reported.called);  // never inside Start
        ASSERT_TRUE(RunEventsUntil([&] { return reported.called; }, 20s));
        const platform::DownloadOutcome& outcome = reported.outcome;
        EXPECT_EQ(outcome.body.has_value(), row.body.has_value());
        if (outcome.body && row.body) {
            EXPECT_EQ(std::string(outcome.body->view()), *row.body);
        }
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(std::string(outcome.statusLine.view()), row.statusLine);
        const std::vector<std::string> requests = server.Requests();
        if (row.path == "ftp") {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_FALSE(requests.empty());
            EXPECT_TRUE(requests[0].starts_with("GET " + row.path + " HTTP/1.1\r\n")) << requests[0];
            if (!row.requestHas.empty()) {
                EXPECT_NE(requests[0].find(row.requestHas + "\r\n"), std::string::npos) << requests[0];
            }
        }
        if (row.https != nullptr) {
            EXPECT_EQ((*row.https)->Requests(), row.httpsRequests);
        }
    }
    EXPECT_EQ(ftpListener.Connections(), 0U);
    std::filesystem::remove(localFile);
    EXPECT_TRUE(DownloadsLeftNothingBehind(10s));
}

// A server that goes silent part-way through a picture: the download fails once it has waited
// its wait limit for the next byte, long before its total time, on every platform.
TEST(Downloads, ASilentServerFailsTheDownloadAfterItsWaitLimit) {
#ifdef _WIN32
    // WinINet's receive time-out bounds the wait "to receive a response to a request"
    // (INTERNET_OPTION_RECEIVE_TIMEOUT); Wine's leaves a read of a body whose server fell silent
    // waiting past it, until the total time ends the download.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr)
        GTEST_SKIP() << "Wine's WinINet does not end a body read at its receive time-out";
#endif
    LoopbackServer server([](const std::string&, int) {
        return Reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nGIF89a", {}, true);
    });
    const auto downloads = MakeDownloadsUnderTest(server.Address("/"), "session", "s");
    platform::DownloadRequest request = RequestFor(server.Address("/stalls.gif"));
    request.waitLimit = 1s;
    request.totalTime = 120s;
    Reported reported;
    auto download = downloads->Start(request, [&](platform::DownloadOutcome outcome) {
        reported = {true, std::move(outcome)};
    });
    // Not a speed target: without the wait limit it would end only after the total time.
    ASSERT_TRUE(RunEventsUntil([&] { return reported.called; }, 15s));
    EXPECT_FALSE(reported.outcome.body.has_value());
    EXPECT_EQ(reported.outcome.status, 200);
    download.reset();
    EXPECT_TRUE(DownloadsLeftNothingBehind(10s));
}

// A picture trickling in at a byte a second is cancelled: the server sees its connection closed
// long before the trickle would end, and no report comes. Another download started beside it
// goes on and ends meanwhile, without waiting for the first.
TEST(Downloads, ACancelClosesTheConnectionAtOnceAndTheOtherDownloadGoesOn) {
    LoopbackServer server([](const std::string& request, int) {
        if (request.starts_with("GET /short.gif ")) {
            Reply reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nG");
            reply.more = [] {
                std::this_thread::sleep_for(300ms);  // the first is under way all this time
                return std::string("IF8");
            };
            return reply;
        }
        return Trickle();
    });
    const auto downloads = MakeDownloadsUnderTest(server.Address("/"), "session", "s");
    Reported trickled;
    Reported quick;
    platform::DownloadRequest trickle = RequestFor(server.Address("/trickle.gif"));
    trickle.totalTime = std::chrono::seconds(2 * kTrickleSeconds);
    auto slow = downloads->Start(trickle, [&](platform::DownloadOutcome outcome) {
        trickled = {true, std::move(outcome)};
    });
    auto other =
        downloads->Start(RequestFor(server.Address("/short.gif")), [&](platform::DownloadOutcome outcome) {
            quick = {true, std::move(outcome)};
        });

    ASSERT_TRUE(RunEventsUntil([&] { return quick.called; }, 20s));
    ASSERT_TRUE(quick.outcome.body.has_value());
    EXPECT_EQ(std::string(quick.outcome.body->view()), "GIF8");
    EXPECT_FALSE(trickled.called);
    // The trickle is under way: its request is in, and a byte or two have come.
    ASSERT_TRUE(RunEventsUntil([&] { return server.Requests().size() == 2; }, 10s));
    RunEventsUntil([] { return false; }, 1500ms);
    ASSERT_EQ(server.ClosedByClient(), 0U);

    const auto cancelled = std::chrono::steady_clock::now();
    slow.reset();
    const bool closed = RunEventsUntil([&] { return server.ClosedByClient() == 1; }, 10s);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled);
    std::printf("the server saw the connection closed %lld ms after the cancel (the trickle lasts %d s)\n",
                static_cast<long long>(took.count()), kTrickleSeconds);
    EXPECT_TRUE(closed);
    // Not a speed target: a cancel that waited for the picture would take the whole trickle.
    EXPECT_LT(took, std::chrono::seconds(kTrickleSeconds / 4));
    RunEventsUntil([] { return false; }, 200ms);
    EXPECT_FALSE(trickled.called);
    EXPECT_TRUE(DownloadsLeftNothingBehind(10s));
}

}  // namespace plakaru::testing
