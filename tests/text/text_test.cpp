#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace plakaru {
namespace {

using namespace std::string_literals;

TEST(Text, EndsAtTheFirstZeroByteWhileBytesKeepEveryByte) {
    const std::string raw = "head\0tail"s;
    const Bytes bytes(raw);
    EXPECT_EQ(bytes.size(), 9U);
    EXPECT_EQ(Text::FromBytes(bytes), Text("head"));
    EXPECT_EQ(Text(std::string_view(raw)).size(), 4U);
    EXPECT_TRUE(Text::FromBytes(Bytes("\0abc"s)).empty());
    EXPECT_TRUE(Text(static_cast<const char*>(nullptr)).empty());
}

TEST(Text, ComparesBytewiseAndCaseSensitive) {
    EXPECT_NE(Text("1.0"), Text("1.0 "));
    EXPECT_NE(Text("abc"), Text("ABC"));
    EXPECT_EQ(Text("a") + Text("\xA1\xFB") + "b", Text("a\xA1\xFB"
                                                       "b"));
}

}  // namespace
}  // namespace plakaru
