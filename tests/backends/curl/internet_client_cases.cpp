// The request routine on the real Internet client of the test program (libcurl on Linux, WinINet
// on Windows), against a loopback server that records the exact bytes of every request.

#include "internet_client_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "console_event_loop.h"
#include "loopback_server.h"
#include "web/http_fetch.h"
#include "web/request_lines.h"

namespace plakaru {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::ClientKind;
using testing::HttpResponse;
using testing::LoopbackServer;
using testing::Reply;
using testing::SiteCertificate;
using web::FetchOptions;

const std::string kAgentLine = "User-Agent: " + web::testing::kAgent + "\r\n";
const std::string& kAccept = web::testing::kAcceptLine;
const std::string& kLanguage = web::testing::kLanguageLine;

bool OnWinInet() {
    return testing::ClientUnderTest() != ClientKind::Curl;
}
bool UnderWine() {
    return testing::ClientUnderTest() == ClientKind::WinInetUnderWine;
}

LoopbackServer::Responder Answering(std::string response) {
    return [response](const std::string&, int) { return Reply{response}; };
}

// Opens once: a server thread waits on it, and it opens by itself at the end of the test at the latest.
class Gate {
public:
    Gate() = default;
    ~Gate() { Open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    Gate(Gate&&) = delete;
    Gate& operator=(Gate&&) = delete;
    void Open() {
        if (!opened_) promise_.set_value();
        opened_ = true;
    }
    void Wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
    bool opened_ = false;
};

class InternetClientTest : public ::testing::Test {
protected:
    // Time-outs shortened from 18 s so that a silent server fails the request within a second.
    static constexpr std::chrono::milliseconds kTimeout = 1000ms;

    Bytes Fetch(const std::string& address, const FetchOptions& options = {}) {
        return web::HttpFetch(*internet, events, Text(address), options);
    }
    std::string Head(const LoopbackServer& server, const std::string& requestLine) const {
        return requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n" + kAgentLine;
    }

    // Event passes run so far: before every read, and inside a read while the client waits.
    int passes = 0;
    std::function<void()> onPass;
    console::ConsoleEventLoop events{[this] {
        ++passes;
        if (onPass) onPass();
    }};
    std::unique_ptr<platform::InternetClient> internet = testing::MakeClientUnderTest(events, kTimeout);
};

TEST_F(InternetClientTest, PutExactlyTheRequestLineHostAgentAndHeaderBlockOnTheWire) {
    const std::string& form = web::testing::kFormTypeLine;
    const struct {
        const char* path;
        const char* method;
        const char* extraHeaders;
        const char* postData;
        std::string requestLine;
        std::string afterDefaults;  // the lines and body after the three default lines
        // What WinINet adds of its own: a length line after Host for a POST without data, and
        // a blank after the colon of an empty header.
        std::string winInetAfterHost = {};
        std::string winInetExtraOnTheWire = {};
    } rows[] = {
        {"/a/b.html", "", "", "", "GET /a/b.html HTTP/1.1", "\r\n"},
        {"/p?x=1", "", "", "a=1", "GET /p?x=1 HTTP/1.1", "\r\n"},
        {"/form", "post", "", "a=1&b=2", "POST /form HTTP/1.1", form + "Content-Length: 7\r\n\r\na=1&b=2"},
        {"/form", "POST", "", "", "POST /form HTTP/1.1", "\r\n", "Content-Length: 0\r\n"},
        {"/x", "", "X-Empty:\r\nX-Two: 2\r\n", "", "GET /x HTTP/1.1", "\r\n", "",
         "X-Empty: \r\nX-Two: 2\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requestLine + " " + row.postData);
        const LoopbackServer server(Answering(HttpResponse("200 OK", "fine")));
        const std::string address = server.Address(row.path);
        FetchOptions options;
        options.method = row.method;
        options.extraHeaders = row.extraHeaders;
        options.postData = row.postData;
        EXPECT_EQ(Fetch(address, options), Bytes("fine"s));
        const std::string defaults = kAccept + "Referer: " + address + "\r\n" + kLanguage;
        ASSERT_EQ(server.Requests().size(), 1U);
        std::string head = Head(server, row.requestLine);
        std::string extra = row.extraHeaders;
        if (OnWinInet()) {
            head.insert(head.find(kAgentLine), row.winInetAfterHost);
            if (!row.winInetExtraOnTheWire.empty()) extra = row.winInetExtraOnTheWire;
        }
        EXPECT_EQ(server.Requests()[0], head + extra + defaults + row.afterDefaults);
    }
}

TEST_F(InternetClientTest, DeliversEveryBodyByteInOrderAndTheTextUpToTheFirstZero) {
    std::string body(1300, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + i % 50);
    body[10] = '\0';
    std::string large(700 * 1024, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
    for (const std::string& sent : {body, large}) {
        SCOPED_TRACE(sent.size());
        const LoopbackServer server(Answering(HttpResponse("200 OK", sent)));
        EXPECT_EQ(Fetch(server.Address("/body")), Bytes(sent));
        EXPECT_EQ(web::HttpFetchText(*internet, events, Text(server.Address("/body"))),
                  Text(sent.substr(0, 10)));
    }
}

TEST_F(InternetClientTest, ReturnsTheBodyOfAnErrorPageAndItsHeadersWhenAsked) {
    const std::string response = HttpResponse("404 Not Found", "<p>gone</p>");
    const LoopbackServer server(Answering(response));
    Text headers;
    FetchOptions options;
    options.responseHeaders = &headers;
    EXPECT_EQ(Fetch(server.Address("/missing"), options), Bytes("<p>gone</p>"s));
    EXPECT_EQ(headers, Text(response.substr(0, response.find("\r\n\r\n") + 4)));
}

TEST_F(InternetClientTest, GivesEmptyWhenTheServerRefusesOrNeverAnswers) {
    // A refused connection must not wait for any time-out.
    const auto unshortened = testing::MakeClientUnderTest(events, std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(web::HttpFetch(*unshortened, events,
                               Text("http://127.0.0.1:" + std::to_string(testing::RefusingPort()) + "/"))
                    .empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "waited for a time-out of 18 s";

    const LoopbackServer silent([](const std::string&, int) { return Reply("", {}, true); });
    EXPECT_TRUE(Fetch(silent.Address("/slow")).empty());
    EXPECT_EQ(silent.Requests().size(), 1U);
}

// A broken or hostile server, one path per misbehaviour. Limits are shortened so every row ends
// in seconds: time-outs of 1 s, a total time of 3 s, a size limit of 1 MiB.
TEST_F(InternetClientTest, AMisbehavingServerGivesEmptyWithinTheBoundsAndAWholeBodyStillComesThrough) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const auto lengthHead = [&](std::size_t length) {
        return ok + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    std::string hugeHeaders;  // 200 KB of header lines
    for (int i = 0; i < 50; ++i)
        hugeHeaders += "X-Big-" + std::to_string(i) + ": " + std::string(4000, 'h') + "\r\n";
    const auto repeating = [](std::string head, std::string repeat, std::chrono::milliseconds interval) {
        Reply reply(std::move(head));
        reply.repeat = std::move(repeat);
        reply.interval = interval;
        return reply;
    };
    // A redirect to another scheme must not even connect: this listener counts connections.
    const LoopbackServer ftpListener([](const std::string&, int) { return Reply("", {}, true); });
    // A local file that exists, so that following the redirect would have something to read.
    const std::filesystem::path localFile = std::filesystem::temp_directory_path() /
                                            ("plakaru-redirect-target-" + std::to_string(ftpListener.port()));
    std::ofstream(localFile) << "local secret";
    std::string fileAddress = localFile.generic_string();
    fileAddress = "file://" + std::string(fileAddress.starts_with('/') ? "" : "/") + fileAddress;
    const struct {
        const char* path;
        Reply reply;
        std::string expected;
        std::size_t requests;
        bool bodyRead = true;  // false: what the response announces ends the request before any read
    } rows[] = {
        {"/endless", repeating(ok + "\r\n", std::string(65536, 'e'), 0ms), "", 1},
        {"/truncated", Reply(lengthHead(100000) + std::string(50000, 't')), "", 1},
        {"/drip", repeating(lengthHead(100000), "d", 100ms), "", 1},
        {"/to-file", Reply(HttpResponse("302 Found", "moved", "Location: " + fileAddress + "\r\n")), "", 1},
        {"/to-ftp",
         Reply(HttpResponse("302 Found", "moved",
                            "Location: ftp://127.0.0.1:" + std::to_string(ftpListener.port()) + "/x\r\n")),
         "", 1},
        {"/huge-headers", Reply(HttpResponse("200 OK", "whole", hugeHeaders)), "whole", 1},
        {"/endless-headers", repeating(ok, "X-Drip: 1\r\n", 100ms), "", 1},
        {"/announced-too-large", Reply(lengthHead(2 << 20) + std::string(2 << 20, 'l')), "", 1, false},
        {"/twenty-nines", Reply(ok + "Content-Length: " + std::string(20, '9') + "\r\n\r\nshort"), "", 1,
         false},
        {"/chunked-with-a-length",
         Reply(ok + "Transfer-Encoding: chunked\r\nContent-Length: 100\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
         "hello", 1},
        {"/no-length-until-close", Reply(ok + "Connection: close\r\n\r\n" + std::string(3000, 'c')),
         std::string(3000, 'c'), 1},
        {"/at-the-limit", Reply(HttpResponse("200 OK", std::string(1 << 20, 'm'))), std::string(1 << 20, 'm'),
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const LoopbackServer server([&](const std::string&, int) { return row.reply; });
        FetchOptions options;
        options.limits.maxBodyBytes = 1 << 20;
        options.limits.totalTime = 3s;
        passes = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Fetch(server.Address(row.path), options), Bytes(row.expected));
        // The longest row, the header drip, ends after the three 1-s time-outs together.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
        EXPECT_EQ(server.Requests().size(), row.requests);
        // No event pass means no read: the routine runs one before every read.
        if (!row.bodyRead) {
            EXPECT_EQ(passes, 0);
        }
    }
    EXPECT_EQ(ftpListener.Connections(), 0U);
    std::filesystem::remove(localFile);
}

// Transport failures that Wine's WinINet ends without an error, exactly as it ends a whole body,
// hiding the framing from its caller: no client on it can tell these from a whole body, while
// Windows' own WinINet reports them.
TEST_F(InternetClientTest, ABrokenTransferGivesEmpty) {
    if (UnderWine()) GTEST_SKIP() << "Wine's WinINet reports these failures as the body's end";
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    Reply reset(ok + "\r\n" + std::string(5000, 'r'));
    reset.reset = true;
    const struct {
        const char* path;
        Reply reply;
    } rows[] = {
        {"/broken-chunk",
         Reply(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\nnot a chunk\r\n")},
        {"/cut-chunk", Reply(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n400\r\nonly this")},
        {"/reset", reset},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const LoopbackServer server([&](const std::string&, int) { return row.reply; });
        EXPECT_EQ(Fetch(server.Address(row.path)), Bytes());
        EXPECT_EQ(server.Requests().size(), 1U);
    }
}

// A followed redirect is any 3xx with a Location that is not blank; any other response is the
// final one, whose own header block and length count. WinINet does not follow the rarer
// statuses, and a redirect it leaves unfollowed fails the request. A blank Location sends
// WinINet back to the same address until the request runs out of time: that fails as well.
TEST_F(InternetClientTest, FollowsAny3xxWithALocationThatIsNotBlank) {
    const std::string target = HttpResponse("200 OK", "the target");
    const std::string ownBody = "the first response's own body";
    const struct {
        const char* status;
        const char* location;
        bool redirect;
        bool followedByWinInet;
        // When set, the target announces this length, which no client may take as a length:
        // only a request that checks the target's own block fails.
        const char* targetLength = nullptr;
    } rows[] = {
        {"302 Found", "Location: /target\r\n", true, true},
        {"300 Multiple Choices", "Location: /target\r\n", true, false},
        {"304 Not Modified", "Location: /target\r\n", true, false},
        {"304 Not Modified", "Location: /target\r\n", true, false, "10, 11"},
        {"305 Use Proxy", "Location: /target\r\n", true, false},
        {"306 Unused", "Location: /target\r\n", true, false},
        {"302 Found", "Location:\r\n", false, false},
        {"303 See Other", "Location: \t \r\n", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.status) + " " + row.location);
        // The first response's own length differs from the target's, so that applying it to the
        // target's body would fail the request.
        const std::string first = HttpResponse(row.status, ownBody, row.location);
        const std::string rowTarget =
            row.targetLength == nullptr
                ? target
                : "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(row.targetLength) +
                      "\r\n\r\nthe target";
        const LoopbackServer server([&](const std::string& request, int) {
            return Reply(request.starts_with("GET /target ") ? rowTarget : first);
        });
        Text headers;
        FetchOptions options;
        options.responseHeaders = &headers;
        const Bytes fetched = Fetch(server.Address("/first"), options);
        const bool followed = row.redirect && (row.followedByWinInet || !OnWinInet());
        if (!row.redirect && OnWinInet()) {
            EXPECT_EQ(fetched, Bytes());
            continue;
        }
        if (!row.redirect) {
            EXPECT_EQ(fetched, Bytes(ownBody));
            EXPECT_EQ(headers, Text(first.substr(0, first.find("\r\n\r\n") + 4)));
        } else if (followed && row.targetLength != nullptr) {
            EXPECT_EQ(fetched, Bytes());
        } else if (followed) {
            EXPECT_EQ(fetched, Bytes("the target"s));
            EXPECT_EQ(headers, Text(target.substr(0, target.find("\r\n\r\n") + 4)));
        } else {
            EXPECT_EQ(fetched, Bytes());
        }
        EXPECT_EQ(server.Requests().size(), followed ? 2U : 1U);
    }
}

TEST_F(InternetClientTest, FollowsARedirectKeepingCookiesWithinTheOneCall) {
    const LoopbackServer server([](const std::string& request, int) {
        if (request.starts_with("GET /jar/old ")) {
            return Reply{HttpResponse("302 Found", "not this",
                                      "Location: /jar/new\r\nSet-Cookie: s=1; Path=/jar\r\n")};
        }
        return Reply{HttpResponse("200 OK", "moved here")};
    });
    Text headers;
    FetchOptions options;
    options.responseHeaders = &headers;
    EXPECT_EQ(Fetch(server.Address("/jar/old"), options), Bytes("moved here"s));
    EXPECT_EQ(headers, Text("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(Fetch(server.Address("/jar/new")), Bytes("moved here"s));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_TRUE(requests[1].starts_with("GET /jar/new HTTP/1.1\r\n")) << requests[1];
    EXPECT_NE(requests[1].find("\r\nCookie: s=1\r\n"), std::string::npos) << requests[1];
    // WinINet keeps the cookie in the process's store, which the browser controls share, so the
    // later call sends it too; libcurl's cookies live in the one call's handle. (Its path keeps
    // it off the other tests' requests in this process.)
    if (OnWinInet()) {
        EXPECT_NE(requests[2].find("\r\nCookie: s=1\r\n"), std::string::npos) << requests[2];
    } else {
        EXPECT_EQ(requests[2].find("Cookie:"), std::string::npos) << requests[2];
    }
}

// A redirect to https is followed, and its answer counts only under a certificate that a trusted
// authority issued for the host: the request routine's picture addresses may move to https.
TEST_F(InternetClientTest, FollowsARedirectToHttpsUnderACertificateItTrusts) {
    const struct {
        const char* name;
        SiteCertificate certificate;
        std::string expected;
        std::size_t httpsRequests;
    } rows[] = {
        {"trusted", SiteCertificate::Trusted, "over https", 1},
        {"by an authority nobody trusts", SiteCertificate::ByAnotherAuthority, "", 0},
        {"for another host", SiteCertificate::ForAnotherName, "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto https = testing::StartHttpsSite(HttpResponse("200 OK", "over https"), row.certificate);
        if (!https) GTEST_SKIP() << "this test program has no https site";
        const LoopbackServer server(
            Answering(HttpResponse("302 Found", "moved", "Location: " + https->Address("/target") + "\r\n")));
        EXPECT_EQ(Fetch(server.Address("/first")), Bytes(row.expected));
        EXPECT_EQ(server.Requests().size(), 1U);
        EXPECT_EQ(https->Requests(), row.httpsRequests);
    }
}

TEST_F(InternetClientTest, GoesThroughAGivenProxyAndFailsWithAnEmptyOne) {
    const LoopbackServer proxy(Answering(HttpResponse("200 OK", "via proxy")));
    FetchOptions options;
    options.proxy = Text("127.0.0.1:" + std::to_string(proxy.port()));
    EXPECT_EQ(Fetch("http://plakaru.test/p", options), Bytes("via proxy"s));
    ASSERT_EQ(proxy.Requests().size(), 1U);
    // WinINet names the port in the absolute address it sends to a proxy.
    const std::string requestLine =
        OnWinInet() ? "GET http://plakaru.test:80/p HTTP/1.1\r\n" : "GET http://plakaru.test/p HTTP/1.1\r\n";
    EXPECT_TRUE(
        proxy.Requests()[0].starts_with(requestLine + "Host: plakaru.test\r\n" + kAgentLine + kAccept))
        << proxy.Requests()[0];
    EXPECT_EQ(proxy.Requests()[0].find("Proxy-Connection"), std::string::npos);

    options.proxy = Text("");
    EXPECT_TRUE(Fetch(proxy.Address("/p"), options).empty());
    EXPECT_EQ(proxy.Requests().size(), 1U);
}

TEST_F(InternetClientTest, AFetchFromInsideAnotherFetchsEventPassCompletesAndTheOuterKeepsItsBytes) {
    const std::string outerBody(5000, 'o');
    const LoopbackServer server([&](const std::string& request, int) {
        return Reply{HttpResponse("200 OK", request.starts_with("GET /inner ") ? "inner bytes" : outerBody)};
    });
    Bytes inner;
    onPass = [&] {
        if (passes == 2) inner = Fetch(server.Address("/inner"));
    };
    EXPECT_EQ(Fetch(server.Address("/outer")), Bytes(outerBody));
    EXPECT_EQ(inner, Bytes("inner bytes"s));
    EXPECT_EQ(server.Requests().size(), 2U);
}

// Only time spent waiting for bytes counts towards the receive time-out, not time spent in an
// event pass: here a nested fetch waits out a silent server's whole time-out in the middle.
TEST_F(InternetClientTest, ASlowEventPassDoesNotTimeOutTheFetchAroundIt) {
    const std::string first(600, 'f');
    const std::string rest(1400, 'r');
    Gate restMayGo;
    const LoopbackServer server([&](const std::string& request, int) {
        if (request.starts_with("GET /silent ")) return Reply("", {}, true);
        return Reply("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + first, [&] {
            restMayGo.Wait();
            return rest;
        });
    });
    Bytes inner("unset"s);
    int passesAfterInner = -1;
    onPass = [&] {
        if (passes == 3) {
            inner = Fetch(server.Address("/silent"));
            passesAfterInner = 0;
        }
        if (passesAfterInner < 0) return;
        // The rest comes once the reader is back to waiting for it. libcurl's reader runs passes
        // while it waits: the second pass after the inner fetch follows at least one wait that
        // brought nothing. WinINet's reader waits inside the read, after the pass.
        if (OnWinInet() || ++passesAfterInner == 2) restMayGo.Open();
    };
    EXPECT_EQ(Fetch(server.Address("/outer")), Bytes(first + rest));
    EXPECT_TRUE(inner.empty());
}

TEST_F(InternetClientTest, ReadsEndAtOnceWhenTheProgramIsEnding) {
    const std::string first(600, 'f');
    Gate rest;
    const LoopbackServer server([&](const std::string&, int) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + first, [&] {
                         rest.Wait();
                         return std::string(1400, 'r');
                     }};
    });
    onPass = [&] {
        if (passes < 3) return;
        events.Quit(0);  // the window is gone: the fetch must not wait for the rest
        rest.Open();
    };
    const auto start = std::chrono::steady_clock::now();
    // Stopped part way: the bytes so far are no body.
    EXPECT_EQ(Fetch(server.Address("/")), Bytes());
    EXPECT_EQ(passes, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
}  // namespace plakaru
