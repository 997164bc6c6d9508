// GBK (GB18030) and UTF-16 on Windows, whether the system has code page 54936 or the codec
// builds it on code page 936 (as under Wine).

#include "backends/win32/wide_text.h"

#include <gtest/gtest.h>

namespace plakaru::platform::win32 {
namespace {

TEST(WideText, EachKindOfCharacterHasItsGb18030Bytes) {
    const struct {
        const wchar_t* wide;
        std::string_view gbk;
    } rows[] = {
        {L"A", "A"},
        {L"\u4FDD\u5B58", "\xB1\xA3\xB4\xE6"},         // two-byte GBK: 保存
        {L"\u20AC", "\xA2\xE3"},                       // a two-byte code 936 lacks: €
        {L"\u01F9", "\xA8\xBF"},                       // another
        {L"\u1E3F", "\xA8\xBC"},                       // moved from private use by a later edition
        {L"\u0080", "\x81\x30\x81\x30"},               // the first four-byte code
        {L"\u2713", "\x81\x37\xBD\x37"},               // ✓, outside GBK
        {L"\uFFFF", "\x84\x31\xA4\x39"},               // the last of the plane
        {L"\U00010000", "\x90\x30\x81\x30"},           // the first past the plane
        {L"\U0001F600", "\x94\x39\xFC\x36"},           // 😀
        {L"\U0010FFFF", "\xE3\x32\x9A\x35"},           // the last code point
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.gbk));
        EXPECT_EQ(WideToGbk(row.wide), row.gbk);
        EXPECT_EQ(GbkToWide(row.gbk), row.wide);
    }
}

TEST(WideText, BytesThatStartNoCharacterBecomeReplacementCharacters) {
    EXPECT_EQ(GbkToWide("a\x80" "b\xFF"), L"a\uFFFD" L"b\uFFFD");
    EXPECT_EQ(GbkToWide("\x81"), L"\uFFFD");                    // a lead byte at the end
    EXPECT_EQ(GbkToWide("\x81\x30\x81"), L"\uFFFD" L"0\uFFFD");  // a four-byte code cut short
    EXPECT_EQ(WideToGbk(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x"), "?x");
}

}  // namespace
}  // namespace plakaru::platform::win32
