#include "skin/skin_format.h"

#include <gtest/gtest.h>

#include "skin/skin_scheme.h"

namespace plakaru::skin {
namespace {

using namespace std::string_literals;

Entries CompleteScheme() {
    Entries entries;
    for (const auto& key : kSchemeKeys) {
        entries.push_back({std::string(key.name), key.kind == ValueKind::Colour ? "#a0B1c2" : "3"});
    }
    return entries;
}

TEST(SkinFormat, EncodesToTheDocumentedBytes) {
    const Entries entries = {{"radius", "3"}, {"frame", "#9eacbb"}};
    const auto encoded = Encode(entries);
    ASSERT_EQ(encoded.error, FormatError::None);
    EXPECT_EQ(encoded.data,
              ".SHE\x01\x00\x02\x00"s
              "\x06radius\x01\x00"
              "3"
              "\x05"
              "frame\x07\x00#9eacbb");
    const auto decoded = Decode(encoded.data);
    EXPECT_EQ(decoded.error, FormatError::None);
    EXPECT_EQ(decoded.entries, entries);
}

TEST(SkinFormat, RefusesDamagedData) {
    const std::string good = Encode({{"radius", "3"}}).data;  // 8 header bytes + 1 + 6 + 2 + 1
    struct Row {
        std::string data;
        FormatError expected;
    };
    const Row rows[] = {
        {"", FormatError::Truncated},
        {".SH", FormatError::Truncated},
        {"XSHE" + good.substr(4), FormatError::BadMagic},
        {".she" + good.substr(4), FormatError::BadMagic},
        {good.substr(0, 4) + "\x02\x00"s + good.substr(6), FormatError::BadVersion},
        {good.substr(0, 4) + "\x00\x01"s + good.substr(6), FormatError::BadVersion},
        {good.substr(0, 7), FormatError::Truncated},
        {good.substr(0, good.size() - 1), FormatError::Truncated},
        {good.substr(0, 6) + "\x02\x00"s + good.substr(8), FormatError::Truncated},  // claims two entries
        {good + "x", FormatError::TrailingBytes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.data));
        const auto decoded = Decode(row.data);
        EXPECT_EQ(decoded.error, row.expected);
        EXPECT_TRUE(decoded.entries.empty());
    }
}

TEST(SkinFormat, RefusesEntriesThatDoNotFitTheirLengthFields) {
    EXPECT_EQ(Encode({{std::string(256, 'k'), "v"}}).error, FormatError::TooLarge);
    EXPECT_EQ(Encode({{"k", std::string(65536, 'v')}}).error, FormatError::TooLarge);
    EXPECT_EQ(Encode({{std::string(255, 'k'), std::string(65535, 'v')}}).error, FormatError::None);
}

TEST(SkinScheme, AcceptsOnlyACompleteSchemeOfValidValues) {
    ASSERT_TRUE(ReadScheme(CompleteScheme()).has_value());
    EXPECT_EQ(ReadScheme(CompleteScheme())->at("radius"), "3");

    struct Row {
        const char* what;
        std::string key;
        std::string value;  // replaces the key's value; an empty key name adds nothing
    };
    const Row rows[] = {
        {"colour name", "frame", "red"},
        {"short colour", "frame", "#fff"},
        {"not hex", "frame", "#12345g"},
        {"style sheet injection", "frame", "#ffffff; } QWidget { color: red"},
        {"negative size", "radius", "-1"},
        {"size too large", "radius", "100"},
        {"empty size", "radius", ""},
        {"size with unit", "radius", "3px"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Entries entries = CompleteScheme();
        for (auto& entry : entries) {
            if (entry.key == row.key) entry.value = row.value;
        }
        EXPECT_FALSE(ReadScheme(entries).has_value());
    }

    Entries missing = CompleteScheme();
    missing.pop_back();
    Entries unknown = CompleteScheme();
    unknown.push_back({"font", "#000000"});
    Entries repeated = CompleteScheme();
    repeated.push_back(repeated.front());
    for (const Entries& entries : {missing, unknown, repeated}) {
        EXPECT_FALSE(ReadScheme(entries).has_value());
    }
}

}  // namespace
}  // namespace plakaru::skin
