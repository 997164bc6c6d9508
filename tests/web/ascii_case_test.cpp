#include "web/ascii_case.h"

#include <gtest/gtest.h>

namespace plakaru::web {
namespace {

constexpr std::size_t npos = std::string_view::npos;

struct FindRow {
    const char* name;
    std::string_view text;
    std::string_view part;
    std::size_t from;
    std::size_t ignoringCase;  // FindIgnoringCase
    std::size_t exact;         // FindCharacters
};

// A match starts and ends where characters of the text do, and only single-byte letters fold.
TEST(GbkSearch, FindsWholeCharactersAndFoldsOnlySingleByteLetters) {
    const FindRow rows[] = {
        {"ascii, case folded", "abCd", "cD", 0, 2, npos},
        {"ascii, exact", "abCd", "Cd", 0, 2, 2},
        {"from a later position", "xaxa", "a", 2, 3, 3},
        {"from past the end", "abc", "a", 4, npos, npos},
        {"empty part", "abc", "", 1, 1, 1},
        {"trail byte A is no a", "\x81" "A", "a", 0, npos, npos},
        {"trail byte A is no A either", "\x81" "A", "A", 0, npos, npos},
        {"a double-byte character with an A is not folded", "\x81" "A", "\x81" "a", 0, npos, npos},
        {"the same character matches", "z\x81" "A", "\x81" "A", 0, 1, 1},
        {"a letter after a double-byte character folds", "\x81" "AB", "b", 0, 2, npos},
        // ← (A1 FB) spelt across 啊 (B0 A1) and 鸃 (FB 40), then the real one.
        {"no match across two characters", "\xB0\xA1\xFB\x40\xA1\xFB", "\xA1\xFB", 0, 4, 4},
        {"no match ending inside a character", "a\xB0\xA1", "a\xB0", 0, npos, npos},
        {"a lone lead byte stands alone", "a\xB0", "a\xB0", 0, 0, 0},
        // A four-byte character (81 30 81 30) holds the digits "0" that are not characters.
        {"no digit inside a four-byte character", "\x81\x30\x81\x30" "0", "0", 0, 4, 4},
        {"from inside a character goes to the next one", "\xB0\xA1" "a\xA1", "a", 1, 2, 2},
    };
    for (const FindRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindIgnoringCase(row.text, row.part, row.from), row.ignoringCase);
        EXPECT_EQ(FindCharacters(row.text, row.part, row.from), row.exact);
    }
}

}  // namespace
}  // namespace plakaru::web
