/*
 * Checks how the bytes of a settings file become settings or a fault, and what the user is shown
 * as a result. Two tables feed ParseSettingsFile one row at a time with the same compiled-in
 * fallback; the last test runs SettingsForRun, which adds the message box, against a recorder.
 * Rows share no changing state, so a case can be added anywhere in its table.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_platform.h"
#include "text/system_texts.h"

namespace plakaru::app {
namespace {

// Both values differ from every overriding value in the tables, so a kept default cannot pass for
// a parsed one.
const Settings kCompiled{Text("site.test"), Text("http://generator.test/")};

// `site` and `generatorHome` are the complete expected result: where the bytes do not set a key,
// the row spells out the compiled-in value.
struct GoodFile {
    const char* name;
    std::string bytes;
    std::string site;
    std::string generatorHome;
};

TEST(SettingsFile, AGoodFileOverridesWhatItNamesAndKeepsTheRest) {
    const GoodFile rows[] = {
        {"empty file", "", "site.test", "http://generator.test/"},
        {"comments and blank lines only", "; a comment\n# another\n\n   \n\t\n", "site.test",
         "http://generator.test/"},
        {"site alone", "site=example.org\n", "example.org", "http://generator.test/"},
        {"site with port, no line end", "site=127.0.0.1:18080", "127.0.0.1:18080", "http://generator.test/"},
        {"both, CR LF, blanks around",
         "  site = a-b.example_1.org:1 \r\ngenerator_home=\thttps://gen.example/x?y=1\t\r\n",
         "a-b.example_1.org:1", "https://gen.example/x?y=1"},
        {"keys in any case, scheme in capitals", "SITE=h:65535\nGenerator_Home=HTTP://g:8080", "h:65535",
         "HTTP://g:8080"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFsite=bom.example\n", "bom.example", "http://generator.test/"},
        {"the program's section header", "[Plakaru]\nsite=s.example\n", "s.example",
         "http://generator.test/"},
        {"generator home without path", "generator_home=http://g.example", "site.test", "http://g.example"},
        {"generator home with a fragment", "generator_home=http://g.example#top", "site.test",
         "http://g.example#top"},
    };
    for (const GoodFile& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = ParseSettingsFile(row.bytes, kCompiled);
        // Must hold before std::get, which throws when the other alternative is present.
        ASSERT_TRUE(std::holds_alternative<Settings>(parsed));
        EXPECT_EQ(std::get<Settings>(parsed).siteHost, Text(row.site));
        EXPECT_EQ(std::get<Settings>(parsed).generatorHome, Text(row.generatorHome));
    }
}

struct BadFile {
    const char* name;
    std::string bytes;
    int line;
    std::string_view reason;
};

TEST(SettingsFile, EachFaultNamesItsLine) {
    const BadFile rows[] = {
        {"no equals sign", "site=h\nnonsense\n", 2, texts::kSettingsNotKeyValue},
        {"another section header", "[main]\nsite=h\n", 1, texts::kSettingsNotKeyValue},
        {"unknown key", "# c\nproxy=h:1\n", 2, texts::kSettingsUnknownKey},
        {"empty key", "=h\n", 1, texts::kSettingsUnknownKey},
        {"key set twice", "site=a\nSite=b\n", 2, texts::kSettingsRepeatedKey},
        {"empty value", "site=\n", 1, texts::kSettingsBadValue},
        {"blank inside a value", "generator_home=http://g.example/a b\n", 1, texts::kSettingsBadValue},
        {"non-ASCII value", "site=例子.cn\n", 1, texts::kSettingsBadValue},
        {"zero byte", std::string("site=h\0x\n", 9), 1, texts::kSettingsBadValue},
        {"inline comment", "site=h ; the site\n", 1, texts::kSettingsBadValue},
        {"site with a scheme", "site=http://h\n", 1, texts::kSettingsSiteWithScheme},
        {"site with a path", "site=h/p\n", 1, texts::kSettingsBadHost},
        {"site without host", "site=:80\n", 1, texts::kSettingsBadHost},
        {"port zero", "\n\nsite=h:0\n", 3, texts::kSettingsBadPort},
        {"port past 65535", "site=h:65536\n", 1, texts::kSettingsBadPort},
        {"port far past", "site=h:99999999999\n", 1, texts::kSettingsBadPort},
        {"empty port", "site=h:\n", 1, texts::kSettingsBadPort},
        {"port with a sign", "site=h:+80\n", 1, texts::kSettingsBadPort},
        {"two ports", "site=h:80:81\n", 1, texts::kSettingsBadPort},
        {"ftp generator home", "generator_home=ftp://g.example/\n", 1, texts::kSettingsBadScheme},
        {"file generator home", "generator_home=file:///etc/passwd\n", 1, texts::kSettingsBadScheme},
        {"generator home without scheme", "generator_home=g.example\n", 1, texts::kSettingsBadScheme},
        {"generator home without host", "generator_home=http:///x\n", 1, texts::kSettingsBadHost},
        {"generator home port out of range", "generator_home=https://g:70000/\n", 1, texts::kSettingsBadPort},
        {"a good line after the fault changes nothing", "site=h:0\ngenerator_home=http://g/\n", 1,
         texts::kSettingsBadPort},
        {"too large", std::string(kMaxSettingsFileBytes + 1, '#'), 0, texts::kSettingsTooLarge},
    };
    for (const BadFile& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = ParseSettingsFile(row.bytes, kCompiled);
        ASSERT_TRUE(std::holds_alternative<SettingsFileFault>(parsed));
        // Compares line and reason together, so the right reason on the wrong line still fails.
        EXPECT_EQ(std::get<SettingsFileFault>(parsed), (SettingsFileFault{row.line, row.reason}));
    }
}

// What the user meets: nothing without a file, nothing with a good one, one box naming the
// file and line with a bad one, and the compiled-in settings whole in either case of doubt.
TEST(SettingsFile, ABadFileIsReportedOnceAndChangesNothing) {
    // `file` has three states: nullopt is no file at all, a SettingsFile with bytes was read, and
    // one whose bytes are nullopt has a path but could not be read.
    struct Row {
        const char* name;
        std::optional<SettingsFile> file;
        std::string site;
        std::string message;  // empty: no box
    };
    const std::string head(texts::kSettingsFaultHead);
    // In the row with the bad second line, "site=h" is valid by itself, yet site.test is expected:
    // one fault discards the whole file. Its message runs head, path, line number 2, reason; the
    // unreadable file has no line to name and takes a different middle text.
    const Row rows[] = {
        {"no file", std::nullopt, "site.test", ""},
        {"good file",
         SettingsFile{Text("/home/me/.config/plakaru/plakaru.ini"), Bytes(std::string("site=h:81\n"))},
         "h:81", ""},
        {"bad second line, good first",
         SettingsFile{Text("C:\\P\\plakaru.ini"), Bytes(std::string("site=h\nx=1\n"))}, "site.test",
         head + "C:\\P\\plakaru.ini" + std::string(texts::kSettingsFaultLine) + "2" +
             std::string(texts::kSettingsFaultLineEnd) + std::string(texts::kSettingsUnknownKey)},
        {"unreadable", SettingsFile{Text("/x/plakaru.ini"), std::nullopt}, "site.test",
         head + "/x/plakaru.ini" + std::string(texts::kSettingsFaultNoLine) +
             std::string(texts::kSettingsUnreadable)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, so the count of boxes below belongs to this row alone.
        fakes::FakeMessageBoxes messages;
        const Settings settings = SettingsForRun(kCompiled, row.file, messages);
        EXPECT_EQ(settings.siteHost, Text(row.site));
        // No row sets generator_home successfully or otherwise, so the compiled-in value must
        // survive in all of them.
        EXPECT_EQ(settings.generatorHome, kCompiled.generatorHome);
        if (row.message.empty()) {
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        // Exactly one box, and checked before shown[0] is read.
        ASSERT_EQ(messages.shown.size(), 1U);
        EXPECT_EQ(messages.shown[0].text, Text(row.message));
        EXPECT_EQ(messages.shown[0].title, Text(texts::kSettingsFaultTitle));
    }
}

}  // namespace
}  // namespace plakaru::app
