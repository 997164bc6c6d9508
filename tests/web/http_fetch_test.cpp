/*
 * Runs HttpFetch and HttpFetchText against a scripted client, event loop and clock, and checks the
 * returned bytes together with the platform calls made to get them. Each case builds a
 * ClientScript, hands it to a fresh FetchRun and compares the result, then filters the shared call
 * log by prefix to count reads or list closes. Log lines join the call name and its arguments with
 * bars, so expected strings depend on the scripted handles 1, 2 and 3. A client serves its body
 * once and its counters are not reset, so every fetch needs its own run.
 */
#include "web/http_fetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recording_platform.h"
#include "request_lines.h"

namespace plakaru::web {
namespace {

using namespace std::string_literals;
using testing::CallLog;
using testing::ClientScript;
using ::testing::ElementsAre;
using testing::FakeClock;
using ::testing::IsEmpty;
using testing::RecordingEventLoop;
using testing::RecordingInternetClient;

using testing::kAgent;
const std::string& kAccept = testing::kAcceptLine;
const std::string& kLanguage = testing::kLanguageLine;
const std::string& kFormType = testing::kFormTypeLine;
// Mixed case, a port and a query in one address: the log shows the host lowered to example.com,
// while the Referer line repeats the address exactly as given.
const char* const kAddress = "http://Example.COM:88/p?x=1";
const std::string kReferer = "Referer: http://Example.COM:88/p?x=1\r\n";

// One fetch against the scripted client, with its whole call log.
struct FetchRun {
    // The log and the clock come before the client and the loop because members are built in
    // declaration order and the later two keep references or pointers to them. A copy of a run
    // would still write into the first run's log.
    CallLog log;
    FakeClock clock;
    RecordingInternetClient internet;
    RecordingEventLoop events;

    // The script is taken by value, so a test that passes a named script can still compare against
    // its body or headers afterwards.
    explicit FetchRun(ClientScript script, std::chrono::milliseconds passCost = std::chrono::milliseconds{0})
        : internet(log, std::move(script), &clock), events(log, &clock, passCost) {}
    Bytes Fetch(FetchOptions options = {}, const char* address = kAddress) {
        // Puts the run's fake clock over whatever clock the options held, so time limits are
        // measured in scripted seconds. The options are a copy, and the caller's stay as they
        // were.
        options.clock = &clock;
        return HttpFetch(internet, events, Text(address), options);
    }

    [[nodiscard]] std::vector<std::string> Closes() const { return Matching("Close|"); }
    [[nodiscard]] std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : log) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The bar in "Read|" belongs to the prefix, while "Events" is logged as a
            // bare word.
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }
};

// The Text must outlive the fetch, since the options carry only its address.
FetchOptions AskingHeaders(Text* headers) {
    FetchOptions options;
    options.responseHeaders = headers;
    return options;
}

// The default header block announces no length, so a body served this way ends at the first read
// that succeeds with 0 bytes.
ClientScript Serving(std::string body) {
    ClientScript script;
    script.body = std::move(body);
    return script;
}

TEST(HttpFetch, CallsTheClientInOrderWithEventsBeforeEveryRead) {
    FetchRun run(Serving("hello"));
    EXPECT_EQ(run.Fetch(), Bytes("hello"s));
    // Each call carries the handle the one before it returned, and the closes run in reverse. The
    // 5 bytes of "hello" take two reads, because only the second one, with 0 bytes, tells the end.
    // SetOption reports false here and the fetch goes on regardless.
    EXPECT_THAT(run.log, ElementsAre("Open|" + kAgent + "|1||0",                      //
                                     "Connect|1|example.com|88",                      //
                                     "OpenRequest|2|GET|/p?x=1|HTTP/1.1|2147483648",  //
                                     "SetOption|3|2|18000", "SetOption|3|6|18000", "SetOption|3|5|18000",
                                     "Send|3", "QueryRawHeaders|3|16384",                 //
                                     "Events", "Read|3|512|5", "Events", "Read|3|512|0",  //
                                     "Close|3", "Close|2", "Close|1"));
    EXPECT_EQ(run.internet.sentHeaders(), kAccept + kReferer + kLanguage);
    EXPECT_THAT(run.internet.sentBody(), IsEmpty());
}

// An absent proxy and an empty one differ: nullopt opens with access value 1 and no list, while an
// empty Text still opens with 3 and the list "http=".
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

TEST(HttpFetch, EveryFailureGivesEmptyAndClosesWhatWasOpened) {
    // 1300 bytes arrive as 512, 512 and 276, so a failure of read 3 comes after 1024 bytes were
    // already delivered.
    const std::string body(1300, 'b');
    const struct {
        const char* situation;
        ClientScript script;
        std::string result;
        // A failed step returns handle 0, which is not closed; when the connection fails, only
        // handle 1 is left to close.
        std::vector<std::string> closes;
        // A failed send does not stop the routine at once: it still tries one read, and that read
        // fails too.
        std::size_t reads;
        // The caller's Text is written only once a request handle exists. The scripted client
        // answers the header query even after a failed send, so that row expects the block.
        bool headersWritten;
    } rows[] = {
        {"no Internet handle", {.openFails = true, .body = body}, "", {}, 0, false},
        {"no connection", {.connectFails = true, .body = body}, "", {"Close|1"}, 0, false},
        {"no request", {.requestFails = true, .body = body}, "", {"Close|2", "Close|1"}, 0, false},
        {"send fails", {.sendFails = true, .body = body}, "", {"Close|3", "Close|2", "Close|1"}, 1, true},
        // The 1024 bytes before the failure are no body: a half picture must not pass as whole.
        {"read fails part way",
         {.body = body, .failingRead = 3},
         "",
         {"Close|3", "Close|2", "Close|1"},
         3,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        FetchRun run(row.script);
        // A marker value, so that a Text left alone can be told from one that was set to empty.
        Text headers("untouched");
        EXPECT_EQ(run.Fetch(AskingHeaders(&headers)), Bytes(row.result));
        EXPECT_EQ(run.Closes(), row.closes);
        EXPECT_EQ(run.Matching("Read|").size(), row.reads);
        EXPECT_EQ(headers, row.headersWritten ? Text(row.script.rawHeaders) : Text("untouched"));
    }
}

// The caller's headers go first, then the defaults they do not replace. A default is dropped when
// its name and colon occur in the caller's block in any case, even as the tail of a longer name:
// "X-Referer:" removes Referer, but "X-Accept-Language:" leaves Accept, since "accept:" is not in
// it. Only POST, in any case, sends data; other methods become GET without a body. The form type
// and length lines need data as well: "a=1&b=2" gives 7, an empty POST gives neither.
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
        // The response plays no part here; an empty body ends the fetch at its first read.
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
    // The letters repeat every 26 bytes, which does not divide 512, so the pieces start at 'a',
    // 's' and 'k'. A piece lost, repeated or swapped would change the result.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    FetchRun run(Serving(body));
    EXPECT_EQ(run.Fetch(), Bytes(body));
    EXPECT_THAT(run.Matching("Read|"),
                ElementsAre("Read|3|512|512", "Read|3|512|512", "Read|3|512|276", "Read|3|512|0"));
    // The closing read of 0 bytes gets its event pass too: 4 reads, 4 passes.
    EXPECT_EQ(run.Matching("Events").size(), 4U);
}

TEST(HttpFetch, BytesKeepAZeroByteWhileTheTextEndsThere) {
    // The s suffix keeps the zero byte and what follows, 16 bytes in all; a plain literal
    // converted to a string would stop after the 10 digits.
    const std::string body = "0123456789\0after"s;
    FetchRun bytesRun(Serving(body));
    EXPECT_EQ(bytesRun.Fetch(), Bytes(body));
    FetchRun textRun(Serving(body));
    EXPECT_EQ(HttpFetchText(textRun.internet, textRun.events, Text(kAddress)), Text("0123456789"));
}

TEST(HttpFetch, GivesTheRawResponseHeadersOnlyWhenAskedAndWhenTheyFit) {
    // The first two lines take 28 bytes, the filler 972 and the last line end 2, so this is 1002
    // bytes; the row below adds 21 to reach 1023. With its zero byte that fills the 1024-byte
    // buffer exactly, while a block of 1024 would need 1025.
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
        // The row that does not fit expects an empty Text, so a failed query must clear this value
        // rather than leave it.
        Text headers("before");
        EXPECT_EQ(run.Fetch(AskingHeaders(&headers)), Bytes("body"s));
        EXPECT_EQ(headers, Text(row.expected));
        // Queried after the body, before the handles close.
        EXPECT_EQ(run.log.at(run.log.size() - 4), "QueryRawHeaders|3|1024");
    }
    // Not asked: only the routine's own look at the block, before the body.
    FetchRun notAsked(Serving("body"));
    (void)notAsked.Fetch();
    EXPECT_THAT(notAsked.Matching("QueryRawHeaders"), ElementsAre("QueryRawHeaders|3|16384"));
}

// The body counts only when it arrived whole: as long as the response announces it, and ended by
// a read of 0 bytes rather than a failure.
TEST(HttpFetch, ABodyShortOfOrPastItsAnnouncedLengthGivesEmpty) {
    const std::string body(1300, 'b');
    // More than 20000 bytes, so the first query, with room for 16384, fails. The length stands
    // behind the filler, where the front of the block alone would not show it, and its 2000
    // exceeds the 1300 bytes served.
    const std::string bigBlock =
        "HTTP/1.1 200 OK\r\n" + std::string(20000, 'x') + ": y\r\nContent-Length: 2000\r\n\r\n";
    const struct {
        const char* situation;
        std::string rawHeaders;
        std::string result;
    } rows[] = {
        {"exactly the announced length", "HTTP/1.1 200 OK\r\nContent-Length: 1300\r\n\r\n", body},
        {"name in another case, blanks", "HTTP/1.1 200 OK\r\ncontent-length:\t 1300 \r\n\r\n", body},
        {"fewer bytes than announced", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n", ""},
        {"more bytes than announced", "HTTP/1.1 404 Not Found\r\nContent-Length: 1000\r\n\r\n", ""},
        {"fewer, the block past 16 KiB", bigBlock, ""},
        {"no length: ends when the server closes", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", body},
        {"chunked: the client frames it",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2000\r\n\r\n", body},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 2000x\r\n\r\n", ""},
        {"no block at all", "", body},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        ClientScript script = Serving(body);
        script.rawHeaders = row.rawHeaders;
        FetchRun run(script);
        EXPECT_EQ(run.Fetch(), Bytes(row.result));
    }
}

// Without an announced length the limit is found while reading: 1024 bytes take 512, 512 and the
// closing 0, while 1025 bytes are refused once the third read brings the 1 byte too many. An
// announced length past the limit, or one that cannot be used, is refused before any read.
// Repeated lengths are compared by value, so 10 and 010 agree.
TEST(HttpFetch, ABodyPastTheSizeLimitGivesEmptyAndStopsTheDownload) {
    // Larger than an unsigned 64-bit number can hold, so the value must count as too long and not
    // wrap round to a small one.
    const std::string twentyNines(20, '9');
    // With "10" behind them these make 27 digits whose value is still 10, so counting digits would
    // wrongly refuse the length.
    const std::string zeros(25, '0');
    const struct {
        const char* situation;
        std::size_t bodySize;
        std::string lengthLines;  // Content-Length lines of the header block
        bool whole;
        std::size_t reads;
    } rows[] = {
        {"at the limit", 1024, "", true, 3},
        {"one byte past", 1025, "", false, 3},
        {"far past: stops once past", 100000, "", false, 3},
        {"announced at the limit", 1024, "Content-Length: 1024\r\n", true, 3},
        {"announced past it: not read at all", 1025, "Content-Length: 1025\r\n", false, 0},
        {"twenty nines: past any limit", 1024, "Content-Length: " + twentyNines + "\r\n", false, 0},
        {"25 leading zeros do not count", 10, "Content-Length: " + zeros + "10\r\n", true, 2},
        {"a sign: no usable length", 10, "Content-Length: +10\r\n", false, 0},
        {"a list of equal values", 10, "Content-Length: 10, 10\r\n", true, 2},
        {"a list of values that differ", 10, "Content-Length: 10, 11\r\n", false, 0},
        {"two equal lines", 10, "Content-Length: 10\r\ncontent-length: 010\r\n", true, 2},
        {"two lines that differ", 10, "Content-Length: 10\r\nContent-Length: 12\r\n", false, 0},
        {"an empty value", 10, "Content-Length: \r\n", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        ClientScript script = Serving(std::string(row.bodySize, 's'));
        script.rawHeaders = "HTTP/1.1 200 OK\r\n" + row.lengthLines + "\r\n";
        FetchRun run(script);
        FetchOptions options;
        options.limits.maxBodyBytes = 1024;
        EXPECT_EQ(run.Fetch(options), row.whole ? Bytes(script.body) : Bytes());
        EXPECT_EQ(run.Matching("Read|").size(), row.reads);
        // The handles are closed even where the fetch gave up before its first read.
        EXPECT_EQ(run.Closes(), (std::vector<std::string>{"Close|3", "Close|2", "Close|1"}));
    }
}

// The request's own time counts (send and reads), the event passes between reads do not.
TEST(HttpFetch, ARequestPastItsTimeLimitGivesEmptyWhileEventsKeepRunning) {
    using std::chrono::seconds;
    // Reaching the limit exactly is allowed: 9 pieces and the closing read make 10 s and pass, one
    // piece more makes 11 s and fails. A send of 9 s leaves room for one read, so the second ends
    // the fetch; a send of 11 s leaves room for none. The drip stops at read 11 of a possible
    // 1001.
    const struct {
        const char* situation;
        std::size_t pieces;
        seconds sendCost;
        bool whole;
        std::size_t reads;
    } rows[] = {
        {"10 reads of 1 s each, then the last read: 11 s", 10, seconds{0}, false, 11},
        {"9 reads, then the last read: 10 s", 9, seconds{0}, true, 10},
        {"a long header phase counts too", 1, seconds{9}, false, 2},
        {"past the limit before any read", 1, seconds{11}, false, 0},
        {"a drip: piece after piece", 1000, seconds{0}, false, 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        // Whole pieces of 512 bytes, so the number of pieces is the number of reads that bring
        // data, with one more read for the end.
        ClientScript script = Serving(std::string(row.pieces * 512, 't'));
        script.readCost = seconds{1};
        script.sendCost = row.sendCost;
        FetchRun run(script, seconds{100});  // each event pass takes 100 s of the user's time
        FetchOptions options;
        options.limits.totalTime = seconds{10};
        EXPECT_EQ(run.Fetch(options), row.whole ? Bytes(script.body) : Bytes());
        EXPECT_EQ(run.Matching("Read|").size(), row.reads);
        EXPECT_EQ(run.Matching("Events").size(), row.reads);  // one pass before every read
    }
}

// Time spent in event passes never counts, also when the client runs the passes inside a read
// while it waits for bytes: a handler that takes longer than the whole limit, or a message box
// left open that long, does not cost the download.
TEST(HttpFetch, TimeInEventPassesDoesNotCountWhereverThePassesRun) {
    using namespace std::chrono_literals;
    // Read as 512, 488 and 0 bytes: three reads, so three passes before them and three more when
    // the client also runs one inside each.
    const std::string body(1000, 'p');
    for (const bool insideReads : {false, true}) {
        SCOPED_TRACE(insideReads ? "passes inside the reads as well" : "passes before the reads");
        FetchRun run(Serving(body), 1500ms);
        if (insideReads) run.internet.passesInsideReads = &run.events;
        FetchOptions options;
        // A single pass of 1.5 s already exceeds this, and the reads cost nothing, so counting
        // even one pass would fail the fetch.
        options.limits.totalTime = 1s;
        EXPECT_EQ(run.Fetch(options), Bytes(body));
        EXPECT_EQ(run.Matching("Events").size(), insideReads ? 6U : 3U);
    }
}

// A fetch run from an event pass of another fetch's read: the inner one's passes are its own
// passes only, and the outer one does not get them subtracted twice.
TEST(HttpFetch, APassInsideAPassCountsOnceForTheFetchAroundIt) {
    using namespace std::chrono_literals;
    ClientScript outerScript = Serving(std::string(512, 'o'));
    outerScript.readCost = 1s;  // two reads: 2 s of the outer request's own time
    FetchRun outer(outerScript, 1500ms);
    outer.internet.passesInsideReads = &outer.events;
    testing::CallLog innerLog;
    // Shares the outer clock and loop but not the log: the inner client's calls stay out of the
    // outer log, while its event passes still appear there.
    RecordingInternetClient innerClient(innerLog, Serving(std::string(1000, 'i')), &outer.clock);
    innerClient.passesInsideReads = &outer.events;
    bool innerStarted = false;
    Bytes inner;
    outer.events.onPass = [&] {
        // The inner fetch runs passes of the same loop, which call this handler again; the flag is
        // set before the fetch starts, so those calls return at once instead of nesting without
        // end.
        if (std::exchange(innerStarted, true)) return;
        FetchOptions innerOptions;
        innerOptions.clock = &outer.clock;
        innerOptions.limits.totalTime = 1s;
        inner = HttpFetch(innerClient, outer.events, Text(kAddress), innerOptions);
    };
    FetchOptions options;
    // Lies between the 1 s after the outer's first read and the 2 s after its second. The inner
    // fetch makes 6 passes of 1.5 s, 9 s within one outer pass; taking those off twice would hide
    // the 2 s and let the outer fetch succeed.
    options.limits.totalTime = 1500ms;
    EXPECT_EQ(outer.Fetch(options), Bytes());
    EXPECT_EQ(inner, Bytes(std::string(1000, 'i')));
}

TEST(HttpFetch, AnAddressNamingAnotherSchemeIsNeverRequested) {
    const struct {
        const char* address;
        bool requested;
    } rows[] = {
        {"file:///etc/passwd", false}, {"FTP://127.0.0.1/x", false}, {"gopher://host/", false},
        {"data+x://host/", false},     {"http://host/p", true},      {"HTTPS://host/p", true},
        {"host/p?next=ftp://x", true}, {"host:81/p", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        FetchRun run(Serving("page"));
        EXPECT_EQ(run.Fetch({}, row.address), row.requested ? Bytes("page"s) : Bytes());
        // A refused address leaves no entry at all, so it is turned down before even Open is
        // called.
        EXPECT_EQ(run.log.empty(), !row.requested);
    }
}

}  // namespace
}  // namespace plakaru::web
