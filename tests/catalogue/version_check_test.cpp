#include "catalogue/version_check.h"

#include <optional>
#include <string>

#include "main_window_fixture.h"
#include "text/system_texts.h"

namespace plakaru::catalogue {
namespace {

using testing::MainWindowFixture;

// A version page field in GBK: marker, value, "←".
std::string Field(std::string_view marker, std::string_view value) {
    return std::string(marker) + std::string(value) + std::string(texts::kFieldEnd);
}

const std::string kWorkedExample =
    Field(texts::kMarkerVersion, "1.1") + "\r\n" + Field(texts::kMarkerNotice, "Welcome") + "\r\n" +
    Field(texts::kMarkerChanges, "New templates") + "\r\n" + Field(texts::kMarkerDownload, "DLADDR") + "\r\n";

// The worked example's message, GBK bytes written out independently of the program's texts.
constexpr std::string_view kWorkedExampleMessage =
    "\xb1\xbe\xc8\xed\xbc\xfe\xd2\xd1\xbe\xad\xb9\xfd\xc6\xda\xa1\xad\xa1\xad\xce\xde\xb7\xa8\xca\xb9"
    "\xd3\xc3\xa3\xa1\x0d\x0a\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe\xa3\xba\x31\x2e\x31\x0d\x0a\xb9\xd9\xb7"
    "\xbd\xb9\xab\xb8\xe6\xa3\xba\x57\x65\x6c\x63\x6f\x6d\x65\x0d\x0a\xb8\xfc\xd0\xc2\xc4\xda\xc8\xdd"
    "\xa3\xba\x4e\x65\x77\x20\x74\x65\x6d\x70\x6c\x61\x74\x65\x73\x0d\x0a\xd7\xee\xd0\xc2\xcf\xc2\xd4"
    "\xd8\xb5\xd8\xd6\xb7\xa3\xba\x44\x4c\x41\x44\x44\x52\x0d\x0a\xc2\xed\xc9\xcf\xcc\xf8\xd7\xaa\xd7"
    "\xee\xd0\xc2\xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7\xa3\xa1\xc7\xeb\xd7\xd4\xd0\xd0\xcf\xc2\xd4\xd8\xa3"
    "\xa1";

struct VersionRow {
    const char* name;
    std::optional<std::string> page;  // nullopt: nothing served there
    std::string version;
    std::string notice;
    std::string changes;
    bool expires;
};

class CheckVersionTest : public MainWindowFixture {};

TEST_F(CheckVersionTest, ShowsTheRecordAndEndsOnAnyOtherVersion) {
    const std::string multiLine = "line one\r\nline two\r\n";
    const VersionRow rows[] = {
        {"worked example", kWorkedExample, "1.1", "Welcome", "New templates", true},
        {"same version only", Field(texts::kMarkerVersion, "1.0"), "1.0", "", "", false},
        {"trailing space", Field(texts::kMarkerVersion, "1.0 "), "1.0 ", "", "", true},
        {"older version", Field(texts::kMarkerVersion, "0.9"), "0.9", "", "", true},
        {"number-equal but other text", Field(texts::kMarkerVersion, "1.00"), "1.00", "", "", true},
        {"two occurrences, the first counts",
         Field(texts::kMarkerVersion, "1.0") + Field(texts::kMarkerVersion, "2.0"), "1.0", "", "", false},
        {"reverse order",
         Field(texts::kMarkerDownload, "D") + Field(texts::kMarkerChanges, "C") +
             Field(texts::kMarkerNotice, "N") + Field(texts::kMarkerVersion, "1.0"),
         "1.0", "N", "C", false},
        {"multi-line announcement",
         Field(texts::kMarkerNotice, multiLine) + Field(texts::kMarkerVersion, "1.0"), "1.0", multiLine, "",
         false},
        {"version without its end mark", std::string(texts::kMarkerVersion) + "1.0", "", "", "", true},
        {"page served in UTF-8", "官方版本：1.0←\r\n官方公告：Hi←", "", "", "", true},
        {"empty page", "", "", "", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        fakes.messages.shown.clear();
        if (row.page) {
            fakes.web.Serve(kVersionPage, Bytes(*row.page));
        } else {
            fakes.web.pages.clear();
        }
        // Read the controls while the expiry message is open: the window goes right after it.
        std::string version, notice, changes;
        auto readControls = [&] {
            version = Control("标签_官方版本").text.str();
            notice = Control("编辑框_公告").text.str();
            changes = Control("编辑框_更新内容").text.str();
        };
        fakes.messages.onShow = [&](const auto&) { readControls(); };

        CheckVersion(ctx);

        if (!row.expires) readControls();
        EXPECT_EQ(version, row.version);
        EXPECT_EQ(notice, row.notice);
        EXPECT_EQ(changes, row.changes);
        EXPECT_EQ(fakes.form.WindowExists(kMainWindow), !row.expires);
        ASSERT_EQ(fakes.messages.shown.size(), row.expires ? 1U : 0U);
        if (row.expires) {
            EXPECT_EQ(fakes.messages.shown[0].title, Text("Tarvix\xCD\xF8\xC2\xE7"));
            const std::string text = fakes.messages.shown[0].text.str();
            EXPECT_NE(text.find(row.version + "\r\n"), std::string::npos);
            EXPECT_NE(text.find(row.notice + "\r\n"), std::string::npos);
        }
    }
}

TEST_F(CheckVersionTest, WorkedExampleMessageIsExact) {
    fakes.web.Serve(kVersionPage, Bytes(kWorkedExample));
    CheckVersion(ctx);
    ASSERT_EQ(fakes.messages.shown.size(), 1U);
    EXPECT_EQ(fakes.messages.shown[0].text, Text(kWorkedExampleMessage));
    // The message comes first, then the window goes.
    ASSERT_GE(fakes.form.log.size(), 1U);
    EXPECT_EQ(fakes.form.log.back(), "DestroyWindow MainWindow");
}

TEST_F(CheckVersionTest, AnEmptyPageShowsTheExpiryMessageWithEmptyValues) {
    fakes.web.Serve(kVersionPage, Bytes());
    CheckVersion(ctx);
    ASSERT_EQ(fakes.messages.shown.size(), 1U);
    // The worked example's message with every value empty, written out.
    constexpr std::string_view kEmptyValuesMessage =
        "\xb1\xbe\xc8\xed\xbc\xfe\xd2\xd1\xbe\xad\xb9\xfd\xc6\xda\xa1\xad\xa1\xad\xce\xde\xb7\xa8\xca\xb9"
        "\xd3\xc3\xa3\xa1\x0d\x0a\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe\xa3\xba\x0d\x0a\xb9\xd9\xb7\xbd\xb9\xab"
        "\xb8\xe6\xa3\xba\x0d\x0a\xb8\xfc\xd0\xc2\xc4\xda\xc8\xdd\xa3\xba\x0d\x0a\xd7\xee\xd0\xc2\xcf\xc2"
        "\xd4\xd8\xb5\xd8\xd6\xb7\xa3\xba\x0d\x0a\xc2\xed\xc9\xcf\xcc\xf8\xd7\xaa\xd7\xee\xd0\xc2\xcf\xc2"
        "\xd4\xd8\xb5\xd8\xd6\xb7\xa3\xa1\xc7\xeb\xd7\xd4\xd0\xd0\xcf\xc2\xd4\xd8\xa3\xa1";
    EXPECT_EQ(fakes.messages.shown[0].text, Text(kEmptyValuesMessage));
    EXPECT_FALSE(fakes.form.WindowExists(kMainWindow));
}

// A version page that cannot be fetched at all, or that comes with an HTTP error status (a
// proxy's 502 page, a 404), is no verdict on the version: the box names the site that failed,
// the status when one came, and where to look, never the expiry message, and the program still
// ends.
TEST_F(CheckVersionTest, AnUnreachableSiteIsNamedInsteadOfTheExpiryMessage) {
    struct Row {
        const char* name;
        std::string siteHost;
        bool servedButCutShort;
        int status;        // the answer's status when served; 0 when nothing answers
        std::string site;  // as the message names it, with the status when one came
    };
    const Row rows[] = {
        {"nothing answers", "site.test", false, 0, "site.test:80"},
        {"own port, host in capitals", "Other.Test:8081", false, 0, "other.test:8081"},
        {"the transfer fails", "site.test", true, 200, "site.test:80"},
        {"a proxy whose site is down", "site.test", false, 502, "site.test:80\xa3\xa8\xcd\xf8\xd5\xbe\xbb\xd8\xb4\xf0 HTTP 502\xa3\xa9"},
        {"no such page", "site.test", false, 404, "site.test:80\xa3\xa8\xcd\xf8\xd5\xbe\xbb\xd8\xb4\xf0 HTTP 404\xa3\xa9"},
        {"the server's own failure", "site.test", false, 500, "site.test:80\xa3\xa8\xcd\xf8\xd5\xbe\xbb\xd8\xb4\xf0 HTTP 500\xa3\xa9"},
    };
    // "，无法检查软件版本" in GBK, written out: the message goes on after the site.
    constexpr std::string_view kAfterSite =
        "\xa3\xac\xce\xde\xb7\xa8\xbc\xec\xb2\xe9\xc8\xed\xbc\xfe\xb0\xe6\xb1\xbe";
    // "plakaru.ini" and "site=" point at the settings file.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        fakes.messages.shown.clear();
        ctx.settings.siteHost = Text(row.siteHost);
        Text panelAtMessage;
        fakes.messages.onShow = [&](const auto&) { panelAtMessage = Control("标签_官方版本").text; };
        // An error page that even holds this version's own record is still an error page.
        fakes.web.Serve(kVersionPage, Bytes(Field(texts::kMarkerVersion, "1.0")), row.status);
        fakes.web.failReads = row.servedButCutShort;
        if (row.status == 0) fakes.web.pages.clear();

        CheckVersion(ctx);

        ASSERT_EQ(fakes.messages.shown.size(), 1U);
        EXPECT_EQ(fakes.messages.shown[0].title, Text("Tarvix\xCD\xF8\xC2\xE7"));
        const std::string text = fakes.messages.shown[0].text.str();
        EXPECT_EQ(text.find(std::string(texts::kExpiredHead)), std::string::npos) << text;
        EXPECT_NE(text.find(" " + row.site + std::string(kAfterSite)), std::string::npos) << text;
        EXPECT_NE(text.find("plakaru.ini"), std::string::npos);
        EXPECT_NE(text.find("site="), std::string::npos);
        EXPECT_FALSE(fakes.form.WindowExists(kMainWindow));
        EXPECT_EQ(panelAtMessage, Text("0.0")) << "the panel is left as it was";
    }
}

// 按钮4 asks again during the session: a site that cannot be read now says so in the
// unreachable-site box and changes nothing on the window (the record, the typed lines, the
// picture); an answer is the record as at start-up, and another version still ends the program.
TEST_F(CheckVersionTest, ARecheckThatCannotReachTheSiteKeepsTheSession) {
    struct Row {
        const char* name;
        std::optional<std::string> page;  // nullopt: nothing answers
        int status;
        bool cutShort;
        std::string message;  // "" no box; "unreachable" the unreachable-site box; else the box's start
        bool windowStays;
        std::string version;  // 标签_官方版本 afterwards, while the window stays
    };
    const std::string same = Field(texts::kMarkerVersion, "1.0") + Field(texts::kMarkerNotice, "new notice");
    const std::string newer = Field(texts::kMarkerVersion, "1.1");
    const Row rows[] = {
        {"nothing answers", std::nullopt, 200, false, "unreachable", true, "1.0"},
        {"the transfer fails", same, 200, true, "unreachable", true, "1.0"},
        {"a proxy whose site is down", same, 502, false, "unreachable", true, "1.0"},
        {"the same version", same, 200, false, "", true, "1.0"},
        {"another version", newer, 200, false, std::string(texts::kExpiredHead), false, "1.1"},
    };
    // "，这次无法检查软件版本，程序照常使用。" in GBK, written out: the program goes on.
    constexpr std::string_view kGoesOn =
        "\xa3\xac\xd5\xe2\xb4\xce\xce\xde\xb7\xa8\xbc\xec\xb2\xe9\xc8\xed\xbc\xfe\xb0\xe6\xb1\xbe"
        "\xa3\xac\xb3\xcc\xd0\xf2\xd5\xd5\xb3\xa3\xca\xb9\xd3\xc3\xa1\xa3";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        // What the start-up check left.
        Control("标签_官方版本").text = "1.0";
        Control("编辑框_公告").text = "notice";
        fakes.web.pages.clear();
        if (row.page) fakes.web.Serve(kVersionPage, Bytes(*row.page), row.status);
        fakes.web.failReads = row.cutShort;
        fakes.messages.shown.clear();
        fakes.form.log.clear();

        RecheckVersion(ctx);

        EXPECT_EQ(fakes.form.WindowExists(kMainWindow), row.windowStays);
        if (row.windowStays) {
            EXPECT_EQ(Control("标签_官方版本").text, Text(row.version));
        }
        if (row.message.empty()) {
            EXPECT_TRUE(fakes.messages.shown.empty());
            EXPECT_EQ(Control("编辑框_公告").text, Text("new notice"));
            continue;
        }
        ASSERT_EQ(fakes.messages.shown.size(), 1U);
        EXPECT_EQ(fakes.messages.shown[0].title, Text("Tarvix\xCD\xF8\xC2\xE7"));
        const std::string text = fakes.messages.shown[0].text.str();
        if (row.message != "unreachable") {
            EXPECT_EQ(text.rfind(row.message, 0), 0U) << text;
            continue;
        }
        EXPECT_EQ(text.rfind(std::string(texts::kSiteUnreachableHead) + "site.test:80", 0), 0U) << text;
        EXPECT_NE(text.find(kGoesOn), std::string::npos) << text;
        EXPECT_TRUE(fakes.form.log.empty())
            << "nothing on the window changed, first: " << fakes.form.log.front();
        EXPECT_EQ(Control("编辑框_公告").text, Text("notice"));
    }
}

TEST_F(CheckVersionTest, MainWindowGoneDuringTheDownloadShowsNothing) {
    for (const bool transferFails : {false, true}) {
        SCOPED_TRACE(transferFails ? "the transfer fails" : "another version");
        SetUp();
        fakes.messages.shown.clear();
        fakes.web.Serve(kVersionPage, Bytes(Field(texts::kMarkerVersion, "2.0")));
        fakes.web.failReads = transferFails;
        fakes.web.onRead = [this] { fakes.form.DestroyWindow(kMainWindow); };
        CheckVersion(ctx);
        EXPECT_TRUE(fakes.messages.shown.empty());
    }
}

}  // namespace
}  // namespace plakaru::catalogue
