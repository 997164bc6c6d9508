// The picture download carries the cookies the program's browsers hold, as one store.

#include "backends/qt/browser_cookies.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QtTest/QTest>
#include <memory>

#include "backends/curl/loopback_server.h"
#include "loopback_pages.h"
#include "backends/curl/curl_internet_client.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/sealed_browser.h"
#include "web/http_fetch.h"

namespace plakaru::platform::qt {
namespace {

using plakaru::testing::LoopbackPages;
using plakaru::testing::LoopbackServer;
using plakaru::testing::Reply;

constexpr int kWaitMs = 30000;

bool Holds(const BrowserCookies& cookies, const std::string& part) {
    for (const std::string& line : cookies.CookieFileLines()) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

// The Cookie header of a recorded request, empty when it has none.
std::string CookieHeader(const std::string& request) {
    const auto at = request.find("\r\nCookie: ");
    if (at == std::string::npos) return {};
    const auto start = at + 10;
    return request.substr(start, request.find("\r\n", start) - start);
}

TEST(BrowserCookiesTest, TheDownloadCarriesWhatThePagesSetForItsAddressTheNewestFirstAndNothingOfAGonePage) {
    LoopbackPages pages;
    // A session cookie from the response and two from the page's script, one for another path.
    pages.Respond(QStringLiteral("/first.html"),
                  "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: from_head=h1; Path=/; HttpOnly",
                  "<script>document.cookie = 'made=first; path=/pics';"
                  "document.cookie = 'elsewhere=x; path=/other';</script>");
    pages.Serve(QStringLiteral("/second.html"),
                "<script>document.cookie = 'made=second; path=/pics';</script>");
    BrowserCookies cookies;
    auto first = std::make_unique<SealedBrowser>(nullptr);
    SealedBrowser second(nullptr);
    cookies.Watch(first->Profile());
    cookies.Watch(second.Profile());

    first->Open(QUrl(pages.Url(QStringLiteral("/first.html"))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Holds(cookies, "from_head\th1") && Holds(cookies, "made\tfirst") &&
                   Holds(cookies, "elsewhere");
        },
        kWaitMs));
    second.Open(QUrl(pages.Url(QStringLiteral("/second.html"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Holds(cookies, "made\tsecond"); }, kWaitMs));

    // The picture comes from another port of the same host: cookies do not look at ports.
    LoopbackServer site([](const std::string&, int) {
        return Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    QtEventLoop events;
    curl::CurlInternetClient client(events, {}, [&cookies] { return cookies.CookieFileLines(); });
    const Text picture(site.Address("/pics/preview.gif"));
    ASSERT_EQ(web::HttpFetch(client, events, picture).raw(), "ok");
    const std::string sent = CookieHeader(site.Requests().at(0));
    EXPECT_NE(sent.find("from_head=h1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("made=second"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("made=first"), std::string::npos)
        << "the newer cookie of that name and path wins: " << sent;
    EXPECT_EQ(sent.find("elsewhere"), std::string::npos) << "a cookie of another path stays: " << sent;

    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Holds(cookies, "from_head"); }, kWaitMs));
    ASSERT_EQ(web::HttpFetch(client, events, picture).raw(), "ok");
    EXPECT_EQ(CookieHeader(site.Requests().at(1)), "made=second");
}

struct LineCase {
    const char* name;
    QNetworkCookie cookie;
    std::string line;  // empty: left out
};

QNetworkCookie Cookie(const QByteArray& name, const QByteArray& value, const QString& domain,
                      const QString& path, bool secure = false, bool httpOnly = false, qint64 expiry = 0) {
    QNetworkCookie cookie(name, value);
    cookie.setDomain(domain);
    cookie.setPath(path);
    cookie.setSecure(secure);
    cookie.setHttpOnly(httpOnly);
    if (expiry != 0) cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expiry, QTimeZone::utc()));
    return cookie;
}

std::ostream& operator<<(std::ostream& out, const LineCase& row) {
    return out << row.name;
}

TEST(BrowserCookiesTest, EachCookieIsOneCookieFileLineOrLeftOutWhenItWouldBreakTheFormat) {
    const QString host = QStringLiteral("127.0.0.1");
    const LineCase rows[] = {
        {"a session cookie for its host only", Cookie("s", "1", host, "/"),
         "127.0.0.1\tFALSE\t/\tFALSE\t0\ts\t1"},
        {"a domain cookie, secure, with an expiry",
         Cookie("d", "v", QStringLiteral(".example.org"), QStringLiteral("/pics"), true, false, 2000000000),
         ".example.org\tTRUE\t/pics\tTRUE\t2000000000\td\tv"},
        {"an HttpOnly cookie is marked as such", Cookie("h", "2", host, "/", false, true),
         "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\th\t2"},
        {"no path means the whole site", Cookie("p", "3", host, QString()),
         "127.0.0.1\tFALSE\t/\tFALSE\t0\tp\t3"},
        {"a tab in the value would add a field", Cookie("t", "a\tb", host, "/"), ""},
        {"a line end in the value would start another cookie", Cookie("n", "a\nb", host, "/"), ""},
        {"a tab in the path", Cookie("q", "1", host, QStringLiteral("/a\tb")), ""},
        {"no domain", Cookie("x", "1", QString(), "/"), ""},
    };
    for (const LineCase& row : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(CookieFileLine(row.cookie), row.line);
    }
}

}  // namespace
}  // namespace plakaru::platform::qt
