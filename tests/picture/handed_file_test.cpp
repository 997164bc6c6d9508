// The rules of the files pictures leave as by drag and copy: the name of a picture's folder, the
// names a file may take, and when an earlier run's file goes.

#include "picture/handed_file.h"

#include <gtest/gtest.h>

namespace plakaru::picture {
namespace {

TEST(HandedFile, APicturesFolderIsNamedByTheFirst32DigitsOfItsDigest) {
    const std::string digest = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    const struct {
        const char* what;
        std::string digest;
        std::string folder;
    } rows[] = {
        {"a digest in capitals", digest, "9f86d081884c7d659a2feaa0c55ad015"},
        {"a digest in lower case", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b",
         "9f86d081884c7d659a2feaa0c55ad015"},
        {"exactly 32 digits", digest.substr(0, 32), "9f86d081884c7d659a2feaa0c55ad015"},
        {"31 digits", digest.substr(0, 31), ""},
        {"nothing", "", ""},
        {"a path step among the digits", "9f86d081884c7d659a2feaa0c55ad0/..", ""},
        {"a letter that is no digit", "9f86d081884c7d659a2feaa0c55ad01g", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(HandedFolderName(row.digest), row.folder);
    }
}

TEST(HandedFile, OnlyAPlainNameTheFileSystemHoldsMayBeHandedOn) {
    const struct {
        const char* name;
        bool posix;
        bool windows;
    } rows[] = {
        {"\xA1\xBE\xBA\xEC\xB0\xE5\xBE\xD9\xC5\xC6\xA1\xBF.jpg", true, true},  // 【红板举牌】.jpg
        {"\xCD\xBC\xC6\xAC.gif", true, true},                                  // 图片.gif
        {"", false, false},
        {"..", false, false},
        {"../x.gif", false, false},
        {"a/b.gif", false, false},
        {"a\\b.gif", false, false},  // a path on Windows, a plain name nowhere
        {"a\nb.gif", false, false},
        {"a:b.gif", true, false},
        {"CON.gif", true, false},
        {"title.", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AcceptsHandedFileName(FileNaming::Posix, Text(row.name)), row.posix);
        EXPECT_EQ(AcceptsHandedFileName(FileNaming::Windows, Text(row.name)), row.windows);
    }
}

TEST(HandedFile, AStartRemovesWhatWasNotWrittenForADay) {
    using namespace std::chrono_literals;
    const auto now = std::chrono::system_clock::now();
    const struct {
        const char* what;
        std::chrono::system_clock::duration age;
        bool expired;
    } rows[] = {
        {"just written", 0s, false},
        {"an hour ago", 1h, false},
        {"a second short of a day", 24h - 1s, false},
        {"a day ago", 24h, true},
        {"two days ago", 48h, true},
        {"in the future (a clock set back)", -1h, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(HandedFolderExpired(now - row.age, now), row.expired);
    }
}

}  // namespace
}  // namespace plakaru::picture
