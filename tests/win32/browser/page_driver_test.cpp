// The Windows page driver: handles that are no browser host refused, a host without a document
// reported as such, and the call given to the in-page script as a JSON literal that no text of
// the call can break out of. The script's DOM work is tested in WebEngine (tests/page_driver):
// the control under Wine shows no page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "platform/gbk_codec.h"
#include "platform/win32/browser_host.h"
#include "platform/win32/embedded_page_driver_script.h"
#include "platform/win32/page_call.h"
#include "platform/win32/win32_page_driver.h"
#include "test_window.h"
#include "text/system_texts.h"

namespace plakaru::platform::win32 {
namespace {

using tests::TestWindow;

NativeHandle HandleOf(HWND window) { return reinterpret_cast<NativeHandle>(window); }

void ExpectNothingAttached(Win32PageDriver& driver) {
    EXPECT_FALSE(driver.SetInputValue("Id==text1", "x"));
    EXPECT_FALSE(driver.ClickImage("btnmake"));
    EXPECT_EQ(driver.GetImageSrc("previewimg"), Text());
}

TEST(Win32PageDriverTest, AHandleThatIsNoBrowserHostIsRefused) {
    TestWindow parent;
    auto gone = BrowserHost::Create(parent.Get(), RECT{0, 0, 100, 100}, [] {});
    ASSERT_NE(gone, nullptr);
    const HWND goneWindow = gone->Window();
    gone.reset();

    Win32PageDriver driver;
    for (const NativeHandle notAHost : {NativeHandle{0}, NativeHandle{12345}, HandleOf(parent.Get()),
                                        HandleOf(goneWindow)}) {
        SCOPED_TRACE(notAHost);
        const AttachResult result = driver.Attach(notAHost);
        EXPECT_FALSE(result.attached);
        EXPECT_EQ(result.error, Text(texts::kBrowserHandleInvalid));
        ExpectNothingAttached(driver);
    }
}

// Under Wine the control makes no document; on Windows a host that has loaded nothing has none.
TEST(Win32PageDriverTest, AHostWithoutADocumentGivesNoDocumentAndNothingAttached) {
    TestWindow parent;
    auto host = BrowserHost::Create(parent.Get(), RECT{0, 0, 100, 100}, [] {});
    ASSERT_NE(host, nullptr);
    Win32PageDriver driver;
    const AttachResult result = driver.Attach(HandleOf(host->Window()));
    EXPECT_FALSE(result.attached);
    EXPECT_EQ(result.error, Text(texts::kPageDocumentUnavailable));
    ExpectNothingAttached(driver);
}

TEST(Win32PageDriverTest, TheDriverScriptIsEmbedded) {
    const std::string_view script = EmbeddedPageDriverScript();
    // One function expression, applied to the call; comments may come first.
    EXPECT_NE(script.find("(function (call) {"), std::string_view::npos);
    EXPECT_EQ(script.substr(script.find_last_not_of(" \r\n") - 1, 2), "})");
}

// GBK bytes, from what a user types and what a page's locator holds.
struct HostileText {
    const char* name;
    std::string gbk;
};

const HostileText kHostileTexts[] = {
    {"quotes", "say \"hi\" and 'bye'"},
    {"backslashes", "C:\\path\\\" \\\\ \\u0041 \\n"},
    {"script end", "</script><script>alert(1)</script>"},
    {"code after a closing quote", "\"}); alert(1); ({\"a\":\""},
    {"line and paragraph separators", Utf8ToGbk("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c")},
    {"control characters", "tab\tnew\nline\r \x01\x1f end"},
    {"GBK Chinese", "\xC9\xFA\xB3\xC9 \xB1\xA3\xB4\xE6"},
    {"GB18030 four-byte character", "\x81\x30\x81\x30 \x95\x32\x82\x36"},
    {"key==value locator", "Id== text1 "},
    {"empty", ""},
};

TEST(Win32PageDriverTest, TheCallIsAnAsciiJsonLiteralThatReadsBackAsTheTextsGiven) {
    for (const auto& row : kHostileTexts) {
        SCOPED_TRACE(row.name);
        const PageCall call{"setInputValue", Text(row.gbk), Text(row.gbk)};
        const std::string data = PageCallData(call);

        // ASCII only: nothing the engine could take for a line end or a quote of another kind.
        for (const char c : data) {
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << data;
        }
        const nlohmann::json parsed = nlohmann::json::parse(data);  // throws when not one literal
        ASSERT_TRUE(parsed.is_object());
        EXPECT_EQ(parsed.size(), 3u) << data;
        EXPECT_EQ(parsed.at("operation"), "setInputValue");
        EXPECT_EQ(Utf8ToGbk(parsed.at("locator").get<std::string>()), row.gbk);
        EXPECT_EQ(Utf8ToGbk(parsed.at("text").get<std::string>()), row.gbk);

        // Applied to the script as its one argument, closing where the literal closes.
        const std::wstring script = PageCallScript(L"(function (call) {})", call);
        EXPECT_EQ(script, L"((function (call) {}))(" + std::wstring(data.begin(), data.end()) + L")");
    }
}

}  // namespace
}  // namespace plakaru::platform::win32
