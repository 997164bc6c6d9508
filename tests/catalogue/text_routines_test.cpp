#include "catalogue/text_routines.h"

#include <gtest/gtest.h>

namespace plakaru::catalogue {
namespace {

struct BeforeRow {
    const char* source;
    const char* marker;
    const char* expected;
};

TEST(TextBefore, FirstOccurrenceCaseSensitive) {
    const BeforeRow rows[] = {
        {"Title---ADDR----", "---", "Title"},
        {"---ADDR----", "---", ""},      // begins with the marker
        {"no hyphens here", "---", ""},  // marker missing
        {"X----Y----", "---", "X"},      // the first of four hyphens starts the marker
        {"aXbxc", "x", "aXb"},           // case counts
        // The marker ← (A1 FB) spelt by the trail byte of 啊 (B0 A1) and the lead byte of 鸃
        // (FB 40) is no marker; the real one follows.
        {"\xB0\xA1\xFB\x40\xA1\xFBx", "\xA1\xFB", "\xB0\xA1\xFB\x40"},
        // A marker ending in a lead byte does not match the first half of a character.
        {"za\xB0\xA1z-a\xB0", "a\xB0", "za\xB0\xA1z-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(TextBefore(row.source, row.marker), Text(row.expected));
    }
}

struct BetweenRow {
    const char* source;
    const char* left;
    const char* right;
    const char* expected;
};

TEST(TextBetween, FirstLeftThenFirstRightAfterItIgnoringAsciiCase) {
    const BetweenRow rows[] = {
        {"T---a---b----", "---", "----", "a---b"},
        {"X----Y----", "---", "----", "-Y"},
        {"T---ADDR", "---", "----", ""},               // no right marker after the left one
        {"----T---", "---", "----", ""},               // the only right marker lies before the left one's end
        {"<B>Version</b>", "<b>", "</B>", "Version"},  // both searches ignore ASCII case
        {"nothing", "<b>", "</b>", ""},
        {"v:\xA1\xFB"
         "1.0\xA1\xFB",
         "v:", "\xA1\xFB", ""},  // empty value between adjacent markers
        // 官方公告：啊鸃← gives 啊鸃: the end mark is not found inside 啊鸃 (B0 A1 FB 40).
        {"\xB9\xD9\xB7\xBD\xB9\xAB\xB8\xE6\xA3\xBA\xB0\xA1\xFB\x40\xA1\xFB",
         "\xB9\xD9\xB7\xBD\xB9\xAB\xB8\xE6\xA3\xBA", "\xA1\xFB", "\xB0\xA1\xFB\x40"},
        // Only single-byte letters have a case: the trail byte of 丄 (81 41) is no A of 乤 (81 61).
        {"X\x81" "ay:v;", "x\x81" "ay:", ";", "v"},
        {"x\x81" "Ay:v;", "x\x81" "ay:", ";", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(TextBetween(row.source, row.left, row.right), Text(row.expected));
    }
}

}  // namespace
}  // namespace plakaru::catalogue
