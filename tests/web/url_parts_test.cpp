#include "web/url_parts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace plakaru::web {
namespace {

struct UrlRow {
    const char* address;
    const char* host;
    int port;
    const char* path;
};

std::string Describe(const UrlRow& row) {
    return std::string("address: ") + row.address;
}

TEST(UrlParts, SplitsEveryKindOfAddress) {
    const UrlRow rows[] = {
        {"http://Example.COM/a/b.html?x=1", "example.com", 80, "/a/b.html?x=1"},
        {"HTTP://Example.COM:88/p", "example.com", 88, "/p"},
        {"http://Example.COM", "example.com", 80, "/"},
        {"http://Example.COM/", "example.com", 80, "/"},
        {"http://Example.COM:81", "example.com", 81, "/"},
        {"http://Example.COM/a:b/c", "example.com", 80, "/a:b/c"},
        // The host's letter also occurs in the scheme; the path still starts after the host part.
        {"http://h/x", "h", 80, "/x"},
        {"Example.COM/p/q", "example.com", 80, "/p/q"},
        {"Example.COM:81/p", "example.com", 81, "/p"},
        {"/p", "", 80, "/p"},
        {"http://", "", 80, "/"},
        {"http:/", "http", 0, "/"},
        {"", "", 80, "/"},
        {"http://Example.COM?x=1", "example.com?x=1", 80, "/"},
        {"https://Example.COM/p", "https", 0, "//Example.COM/p"},
        // Port texts that are not a plain number: leading digits, fraction dropped, 0 without digits.
        {"http://h:/p", "h", 0, "/p"},
        {"http://h:88.9/p", "h", 88, "/p"},
        {"http://h:81x/p", "h", 81, "/p"},
        {"http://h:x81/p", "h", 0, "/p"},
        {"http://h:1:2/p", "h", 1, "/p"},
        {"http://h:99999999999/p", "h", INT_MAX, "/p"},
        // Only ASCII letters change case; a double-byte character keeps its trail byte ("\xD6\x41").
        {"http://AB\xD6\x41.cn/p", "ab\xD6\x41.cn", 80, "/p"},
    };
    for (const UrlRow& row : rows) {
        SCOPED_TRACE(Describe(row));
        EXPECT_EQ(UrlHost(row.address), Text(row.host));
        EXPECT_EQ(UrlPort(row.address), row.port);
        EXPECT_EQ(UrlPath(row.address), Text(row.path));
    }
}

// What the hidden browsers' pages load, on every platform: the Qt page and the Windows
// control's container both ask this one rule.
TEST(UrlParts, APageLoadsWebAddressesItsOwnScriptLinksAndAFramesOwnDocumentOnly) {
    const struct {
        std::string_view address;
        bool top;
        bool frame;
    } rows[] = {
        {"http://127.0.0.1:1/page.html", true, true},
        {"HTTPS://127.0.0.1:1/page.html", true, true},
        {"javascript:make()", true, true},
        {"JavaScript:void(0)", true, true},
        {"about:blank", false, true},
        {"ABOUT:BLANK", false, true},
        {"about:srcdoc", false, true},
        {"about:blank<script>alert(1)</script>", false, false},
        {"about:<script>alert(1)</script>", false, false},
        {"about:version", false, false},
        {"vbscript:msgbox(1)", false, false},
        {"file:///etc/passwd", false, false},
        {"data:text/html,<p>data", false, false},
        {"ftp://127.0.0.1/x", false, false},
        {"http://", false, false},
        {"", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(MayLoadInPage(row.address, false), row.top);
        EXPECT_EQ(MayLoadInPage(row.address, true), row.frame);
    }
}

}  // namespace
}  // namespace plakaru::web
