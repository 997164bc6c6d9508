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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(TextBetween(row.source, row.left, row.right), Text(row.expected));
    }
}

}  // namespace
}  // namespace plakaru::catalogue
