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
    EXPECT_EQ(texts::kSaveFailed, Utf8ToGbk("保存失败"));
    EXPECT_EQ(texts::kExpiredHead, Utf8ToGbk("本软件已经过期……无法使用！\r\n最新版本："));
    EXPECT_EQ(texts::kLoadingStarted, Utf8ToGbk("初始完成-点击确认-开始同步所需数据"));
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
