// The command's messages: the MO catalogue read from its bytes, the values put into a format,
// and the choice of language from the locale variables.

#include "make/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "maker/message.h"

namespace plakaru::make {
namespace {

// An MO file of these pairs (sorted, as msgfmt writes them), in either byte order.
std::string MoFile(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian) {
    const auto word = [bigEndian](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<char>((value >> (8 * i)) & 0xFF);
            bytes[static_cast<std::size_t>(bigEndian ? 3 - i : i)] = byte;
        }
        return bytes;
    };
    const auto count = static_cast<std::uint32_t>(pairs.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::string strings;
    std::string originalTable;
    std::string translationTable;
    std::uint32_t at = translations + 8 * count;
    for (const auto& [english, translated] : pairs) {
        originalTable += word(static_cast<std::uint32_t>(english.size())) +
                         word(at + static_cast<std::uint32_t>(strings.size()));
        strings += english + '\0';
    }
    for (const auto& [english, translated] : pairs) {
        translationTable += word(static_cast<std::uint32_t>(translated.size())) +
                            word(at + static_cast<std::uint32_t>(strings.size()));
        strings += translated + '\0';
    }
    return word(0x950412de) + word(0) + word(count) + word(originals) + word(translations) + word(0) +
           word(0) + originalTable + translationTable + strings;
}

const std::vector<std::pair<std::string, std::string>> kPairs = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"cannot write %s: %s", "无法写入 %s：%s"},
    {"made %s", "制作 %s"},
};

TEST(MessageCatalogueTest, AnMoFileIsReadInEitherByteOrderAndABrokenOneTranslatesNothing) {
    const std::string little = MoFile(kPairs, false);
    const std::string big = MoFile(kPairs, true);
    std::string badMagic = little;
    badMagic[0] = 'x';
    std::string laterRevision = little;
    laterRevision[6] = 1;  // major revision 1
    // The last string's offset points past the end of the file.
    std::string outside = little.substr(0, little.size() - 12);
    const struct {
        const char* name;
        const std::string* bytes;
        bool translates;
    } rows[] = {
        {"little-endian", &little, true}, {"big-endian", &big, true},
        {"bad magic", &badMagic, false},  {"revision 1", &laterRevision, false},
        {"cut short", &outside, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MessageCatalogue catalogue(*row.bytes);
        EXPECT_EQ(catalogue.Empty(), !row.translates);
        EXPECT_EQ(catalogue.Translate("made %s"), row.translates ? "制作 %s" : "made %s");
        EXPECT_EQ(catalogue(maker::Msg("cannot write %s: %s", "a.jpg", "磁盘已满")),
                  row.translates ? "无法写入 a.jpg：磁盘已满" : "cannot write a.jpg: 磁盘已满");
        // Neither the header's empty key nor an unknown message is translated.
        EXPECT_EQ(catalogue.Translate(""), "");
        EXPECT_EQ(catalogue.Translate("not in the catalogue"), "not in the catalogue");
    }
}

// The catalogue built into the command is msgfmt's own output of zh_CN.po.
TEST(MessageCatalogueTest, TheBuiltInChineseCatalogueTranslatesTheCommandsMessages) {
    const MessageCatalogue chinese(ChineseCatalogueBytes());
    ASSERT_FALSE(chinese.Empty());
    EXPECT_EQ(chinese(maker::Msg("unknown option %s", "--bogus")), "未知选项 --bogus");
    EXPECT_EQ(chinese(maker::Msg("made %s, skipped %s, failed %s", "3", "1", "0")), "制作 3，跳过 1，失败 0");
    EXPECT_TRUE(chinese(maker::Msg("Try plakaru-make --help.")).find("plakaru-make --help") !=
                std::string::npos);
}

TEST(MessageTest, ValuesGoIntoTheirDirectivesAsTheyAre) {
    const struct {
        const char* format;
        std::vector<std::string> values;
        const char* filled;
    } rows[] = {
        {"line %s, %s: %s", {"3", "白卡", "not a picture"}, "line 3, 白卡: not a picture"},
        {"%2$s before %1$s", {"one", "two"}, "two before one"},
        {"100%% of %s", {"x"}, "100% of x"},
        {"%s and %s", {"only"}, "only and %s"},  // a directive without a value stays
        {"%d is no directive of ours", {"x"}, "%d is no directive of ours"},
        // A value is never read as a format.
        {"file %s", {"%s%2$s%%"}, "file %s%2$s%%"},
        {"ends in %", {}, "ends in %"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(maker::Fill(row.format, row.values), row.filled);
    }
}

TEST(MessageCatalogueTest, TheLocaleVariablesChooseTheLanguageInGettextsOrder) {
    const struct {
        LocaleVariables variables;
        bool chinese;
    } rows[] = {
        {{"", "", "", "zh_CN.UTF-8"}, true},
        {{"", "", "", "zh_TW.Big5"}, true},
        {{"", "", "", "zh"}, true},
        {{"", "", "", "zhx_ZZ"}, false},
        {{"", "", "", "en_US.UTF-8"}, false},
        {{"", "", "", ""}, false},
        {{"", "", "zh_CN.UTF-8", "en_US.UTF-8"}, true},   // LC_MESSAGES over LANG
        {{"", "en_US.UTF-8", "zh_CN.UTF-8", ""}, false},  // LC_ALL over LC_MESSAGES
        {{"zh_CN:en", "", "", "en_US.UTF-8"}, true},      // LANGUAGE over the locale
        {{"en:zh_CN", "", "", "zh_CN.UTF-8"}, false},
        {{"fr:zh_TW", "", "", "en_US.UTF-8"}, true},  // no French: the next language
        {{"fr", "", "", "zh_CN.UTF-8"}, true},        // none of LANGUAGE's: the locale
        {{"zh_CN", "", "", "C"}, false},              // LANGUAGE means nothing in the C locale
        {{"zh_CN", "POSIX", "", ""}, false},
        {{"zh_CN", "", "", "C.UTF-8"}, true},
    };
    for (const auto& row : rows) {
        const LocaleVariables& v = row.variables;
        SCOPED_TRACE(std::string(v.language) + "|" + std::string(v.all) + "|" + std::string(v.messages) +
                     "|" + std::string(v.lang));
        EXPECT_EQ(AsksForChinese(v), row.chinese);
    }
}

}  // namespace
}  // namespace plakaru::make
