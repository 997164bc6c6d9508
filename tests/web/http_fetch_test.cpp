#include "web/http_fetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_platform.h"
#include "request_lines.h"

namespace plakaru::web {
namespace {

using namespace std::string_literals;
using testing::CallLog;
using testing::ClientScript;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingEventLoop;
using testing::RecordingInternetClient;

using testing::kAgent;
const std::string& kAccept = testing::kAcceptLine;
const std::string& kLanguage = testing::kLanguageLine;
const std::string& kFormType = testing::kFormTypeLine;
const char* const kAddress = "http://Example.COM:88/p?x=1";
const std::string kReferer = "Referer: http://Example.COM:88/p?x=1\r\n";

// One fetch against the scripted client, with its whole call log.
struct FetchRun {
    CallLog log;
    RecordingInternetClient internet;
    RecordingEventLoop events;

    explicit FetchRun(ClientScript script) : internet(log, std::move(script)), events(log) {}
    Bytes Fetch(const FetchOptions& options = {}) {
        return HttpFetch(internet, events, Text(kAddress), options);
    }

    [[nodiscard]] std::vector<std::string> Closes() const { return Matching("Close|"); }
    [[nodiscard]] std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : log) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }
};

FetchOptions AskingHeaders(Text* headers) {
    FetchOptions options;
    options.responseHeaders = headers;
    return options;
}

ClientScript Serving(std::string body) {
    ClientScript script;
    script.body = std::move(body);
    return script;
}

TEST(HttpFetch, CallsTheClientInOrderWithEventsBeforeEveryRead) {
    FetchRun run(Serving("hello"));
    EXPECT_EQ(run.Fetch(), Bytes("hello"s));
    EXPECT_THAT(run.log, ElementsAre("Open|" + kAgent + "|1||0",                      //
                                     "Connect|1|example.com|88",                      //
                                     "OpenRequest|2|GET|/p?x=1|HTTP/1.1|2147483648",  //
                                     "SetOption|3|2|18000", "SetOption|3|6|18000", "SetOption|3|5|18000",
                                     "Send|3",                                            //
                                     "Events", "Read|3|512|5", "Events", "Read|3|512|0",  //
                                     "Close|3", "Close|2", "Close|1"));
    EXPECT_EQ(run.internet.sentHeaders(), kAccept + kReferer + kLanguage);
    EXPECT_THAT(run.internet.sentBody(), IsEmpty());
}

TEST(HttpFetch, AGivenProxyIsUsedEvenWhenEmpty) {
    const struct {
        std::optional<Text> proxy;
        std::string open;
    } rows[] = {
        {std::nullopt, "Open|" + kAgent + "|1||0"},
        {Text("127.0.0.1:8080"), "Open|" + kAgent + "|3|http=127.0.0.1:8080|0"},
        {Text(""), "Open|" + kAgent + "|3|http=|0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.open);
        FetchRun run(Serving("x"));
        FetchOptions options;
        options.proxy = row.proxy;
        EXPECT_EQ(run.Fetch(options), Bytes("x"s));
        EXPECT_THAT(run.Matching("Open|"), ElementsAre(row.open));
    }
}

TEST(HttpFetch, EveryFailureGivesEmptyOrThePartReadAndClosesWhatWasOpened) {
    const std::string body(1300, 'b');
    const struct {
        const char* situation;
        ClientScript script;
        std::string result;
        std::vector<std::string> closes;
        std::size_t reads;
        bool headersWritten;
    } rows[] = {
        {"no Internet handle", {.openFails = true, .body = body}, "", {}, 0, false},
        {"no connection", {.connectFails = true, .body = body}, "", {"Close|1"}, 0, false},
        {"no request", {.requestFails = true, .body = body}, "", {"Close|2", "Close|1"}, 0, false},
        {"send fails", {.sendFails = true, .body = body}, "", {"Close|3", "Close|2", "Close|1"}, 1, true},
        {"read fails part way",
         {.body = body, .failingRead = 3},
         body.substr(0, 1024),
         {"Close|3", "Close|2", "Close|1"},
         3,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        FetchRun run(row.script);
        Text headers("untouched");
        EXPECT_EQ(run.Fetch(AskingHeaders(&headers)), Bytes(row.result));
        EXPECT_EQ(run.Closes(), row.closes);
        EXPECT_EQ(run.Matching("Read|").size(), row.reads);
        EXPECT_EQ(headers, row.headersWritten ? Text(row.script.rawHeaders) : Text("untouched"));
    }
}

TEST(HttpFetch, BuildsTheHeaderBlockAndBodyFromMethodHeadersAndData) {
    const std::string defaults = kAccept + kReferer + kLanguage;
    const struct {
        const char* method;
        const char* extraHeaders;
        const char* postData;
        const char* sentMethod;
        std::string headers;
        std::string body;
    } rows[] = {
        {"", "", "", "GET", defaults, ""},
        {"", "accept: text/html\r\n", "", "GET", "accept: text/html\r\n" + kReferer + kLanguage, ""},
        {"", "X-Referer: y\r\n", "", "GET", "X-Referer: y\r\n" + kAccept + kLanguage, ""},
        {"", "REFERER: http://other/\r\n", "", "GET", "REFERER: http://other/\r\n" + kAccept + kLanguage, ""},
        {"", "X-Accept-Language: en\r\n", "", "GET", "X-Accept-Language: en\r\n" + kAccept + kReferer, ""},
        // A caller's block without its line end runs straight into the default lines.
        {"", "X-A: 1", "", "GET", "X-A: 1" + defaults, ""},
        {"post", "", "a=1&b=2", "POST", defaults + kFormType + "Content-Length: 7\r\n", "a=1&b=2"},
        {"Post", "X-A: 1\r\n", "a=1&b=2", "POST",
         "X-A: 1\r\n" + defaults + kFormType + "Content-Length: 7\r\n", "a=1&b=2"},
        {"POST", "", "", "POST", defaults, ""},
        {"PUT", "", "a=1", "GET", defaults, ""},
        {"get", "", "a=1", "GET", defaults, ""},
        {"", "", "a=1", "GET", defaults, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " / " + row.extraHeaders + " / " + row.postData);
        FetchRun run(Serving(""));
        FetchOptions options;
        options.method = row.method;
        options.extraHeaders = row.extraHeaders;
        options.postData = row.postData;
        (void)run.Fetch(options);
        EXPECT_THAT(run.Matching("OpenRequest|"), ElementsAre("OpenRequest|2|" + std::string(row.sentMethod) +
                                                              "|/p?x=1|HTTP/1.1|2147483648"));
        EXPECT_EQ(run.internet.sentHeaders(), row.headers);
        EXPECT_EQ(run.internet.sentBody(), row.body);
    }
}

TEST(HttpFetch, ReadsTheBodyInPiecesOfAtMost512Bytes) {
    std::string body(1300, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    FetchRun run(Serving(body));
    EXPECT_EQ(run.Fetch(), Bytes(body));
    EXPECT_THAT(run.Matching("Read|"),
                ElementsAre("Read|3|512|512", "Read|3|512|512", "Read|3|512|276", "Read|3|512|0"));
    EXPECT_EQ(run.Matching("Events").size(), 4U);
}

TEST(HttpFetch, BytesKeepAZeroByteWhileTheTextEndsThere) {
    const std::string body = "0123456789\0after"s;
    FetchRun bytesRun(Serving(body));
    EXPECT_EQ(bytesRun.Fetch(), Bytes(body));
    FetchRun textRun(Serving(body));
    EXPECT_EQ(HttpFetchText(textRun.internet, textRun.events, Text(kAddress)), Text("0123456789"));
}

TEST(HttpFetch, GivesTheRawResponseHeadersOnlyWhenAskedAndWhenTheyFit) {
    const std::string fits = "HTTP/1.1 200 OK\r\nServer: t\r\n" + std::string(1000 - 28, 'x') + "\r\n";
    const struct {
        const char* situation;
        std::string raw;
        std::string expected;
    } rows[] = {
        {"a small block", "HTTP/1.1 404 Not Found\r\nX: y\r\n\r\n", "HTTP/1.1 404 Not Found\r\nX: y\r\n\r\n"},
        {"1023 bytes and the zero byte", fits + std::string(1023 - fits.size(), 'z'),
         fits + std::string(1023 - fits.size(), 'z')},
        {"1024 bytes do not fit", std::string(1024, 'h'), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        ClientScript script = Serving("body");
        script.rawHeaders = row.raw;
        FetchRun run(script);
        Text headers("before");
        EXPECT_EQ(run.Fetch(AskingHeaders(&headers)), Bytes("body"s));
        EXPECT_EQ(headers, Text(row.expected));
        // Queried after the body, before the handles close.
        EXPECT_EQ(run.log.at(run.log.size() - 4), "QueryRawHeaders|3|1024");
    }
    FetchRun notAsked(Serving("body"));
    (void)notAsked.Fetch();
    EXPECT_THAT(notAsked.Matching("QueryRawHeaders"), IsEmpty());
}

}  // namespace
}  // namespace plakaru::web
