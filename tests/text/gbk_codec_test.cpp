#include "platform/gbk_codec.h"

#include <gtest/gtest.h>

#include "text/system_texts.h"

namespace plakaru::platform {
namespace {

struct KnownText {
    const char* utf8;
    std::string_view gbk;
};

TEST(GbkCodec, TheSystemsOwnTextsBecomeTheirGbkBytes) {
    const KnownText rows[] = {
        {"←", "\xA1\xFB"},
        {"【", "\xA1\xBE"},
        {"】", "\xA1\xBF"},
        {"保存失败", "\xB1\xA3\xB4\xE6\xCA\xA7\xB0\xDC"},
        {"官方版本：", "\xB9\xD9\xB7\xBD\xB0\xE6\xB1\xBE\xA3\xBA"},
        {"……", "\xA1\xAD\xA1\xAD"},
        {"Tarvix网络", "Tarvix\xCD\xF8\xC2\xE7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(Utf8ToGbk(row.utf8), row.gbk);
        EXPECT_EQ(GbkToUtf8(row.gbk), row.utf8);
    }
}

TEST(GbkCodec, TheBuildEmbedsTheSameBytes) {
    EXPECT_EQ(texts::kFieldEnd, "\xA1\xFB");
    // The bytes written out, not taken from the converter that made the texts header.
    EXPECT_EQ(texts::kSaveFailed, "\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc");  // 保存失败
    // 本软件已经过期……无法使用！\r\n最新版本：
    EXPECT_EQ(texts::kExpiredHead,
              "\xb1\xbe\xc8\xed\xbc\xfe\xd2\xd1\xbe\xad\xb9\xfd\xc6\xda\xa1\xad\xa1\xad\xce\xde\xb7\xa8\xca\xb9"
              "\xd3\xc3\xa3\xa1\x0d\x0a\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe\xa3\xba");
    // 初始完成-点击确认-开始同步所需数据
    EXPECT_EQ(texts::kLoadingStarted,
              "\xb3\xf5\xca\xbc\xcd\xea\xb3\xc9\x2d\xb5\xe3\xbb\xf7\xc8\xb7\xc8\xcf\x2d\xbf\xaa\xca\xbc\xcd\xac"
              "\xb2\xbd\xcb\xf9\xd0\xe8\xca\xfd\xbe\xdd");
}

TEST(GbkCodec, NothingTypedIsLost) {
    const char* rows[] = {"我永远支持你 YES!Tarvix工作室 123", "emoji 😀 and ✓ and 𠀀", ""};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(GbkToUtf8(Utf8ToGbk(row)), row);
    }
}

TEST(GbkCodec, BrokenInputIsReplacedNotDropped) {
    EXPECT_EQ(GbkToUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf8ToGbk("a\xC3"), "a?");
}

}  // namespace
}  // namespace plakaru::platform
