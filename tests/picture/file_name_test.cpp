// The file naming rules of each kind of file system, read from GBK text.

#include "picture/file_name.h"

#include <gtest/gtest.h>

namespace plakaru::picture {
namespace {

TEST(FileNaming, EachFileSystemHoldsItsOwnNames) {
    const struct {
        const char* name;
        bool posix;
        bool windows;
    } rows[] = {
        {"picture.gif", true, true},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"a/b", false, false},
        {".hidden", true, true},
        {"a.b c", true, true},
        // Characters and endings Windows refuses.
        {"a<b", true, false}, {"a>b", true, false}, {"a:b", true, false}, {"a\"b", true, false},
        {"a|b", true, false}, {"a?b", true, false}, {"a*b", true, false}, {"a\\b", true, false},
        {"a\tb", true, false}, {"a\x1F" "b", true, false},
        {"title.", true, false}, {"title ", true, false}, {"title .gif", true, true},
        // Device names, alone or before an extension, in any letter case.
        {"CON", true, false}, {"con", true, false}, {"Prn.gif", true, false}, {"AUX.tar.gz", true, false},
        {"NUL", true, false}, {"CON .gif", true, false}, {"CONIN$", true, false}, {"conout$.gif", true, false},
        {"COM1", true, false}, {"com9.txt", true, false}, {"LPT1", true, false}, {"lpt9.gif", true, false},
        {"COM\x81\x30\x86\x31", true, false},         // COM¹
        {"lpt\x81\x30\x85\x35.gif", true, false},     // lpt².gif
        {"LPT\x81\x30\x85\x36", true, false},         // LPT³
        {"COM\x81\x30\x85\x37", true, true},          // COM´ names no device
        {"COM0", true, true}, {"COM10", true, true}, {"CONSOLE", true, true}, {"NULL.gif", true, true},
        {"LPT", true, true}, {"CONIN", true, true}, {"CONOUT$1", true, true},
        {"\xA1\xBE" "CON\xA1\xBF.gif", true, true},  // 【CON】.gif names no device
        // A GBK character whose second byte is the byte of '\' or '|' is one character (乗, 亅).
        {"\xA1\xBE\x81\x5C\x81\x7C\xA1\xBF.gif", true, true},
        // A lead byte without a valid follower stands alone; the byte after it is itself.
        {"\x81:", true, false},
        {"\x81?x", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FitsFileNaming(FileNaming::Posix, Text(row.name)), row.posix);
        EXPECT_EQ(FitsFileNaming(FileNaming::Windows, Text(row.name)), row.windows);
    }
}

// The one rule for names the program makes itself (plakaru-make's pictures): what any file
// system refuses is mended, the same way on both systems, and every name that comes out is one
// both kinds of file system hold; a name both hold already, and that shows, is left alone.
TEST(FileNaming, AMadeNameFitsEveryFileSystem) {
    const struct {
        const char* name;
        const char* fitted;
    } rows[] = {
        {"\xB0\xD7\xBF\xA8\xBE\xD9\xC5\xC6", "\xB0\xD7\xBF\xA8\xBE\xD9\xC5\xC6"},  // 白卡举牌
        {"a b.c", "a b.c"},
        {"A/B", "A_B"},
        {"A\\B", "A_B"},
        {"a:b?c*d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"tab\there\x1F", "tab_here_"},
        {"title.", "title_"},
        {"title. .", "title___"},
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {".hidden", "_.hidden"},
        {"../up", "_.._up"},
        {"CON", "_CON"},
        {"com1.tar", "_com1.tar"},
        {"CONSOLE", "CONSOLE"},
        // GBK characters whose second byte is the byte of '\' or '|' (乗, 亅) stay whole.
        {"\x81\x5C\x81\x7C", "\x81\x5C\x81\x7C"},
        // A lone lead byte is followed by a character of its own.
        {"\x81:", "\x81_"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Text fitted = FittedFileName(Text(row.name));
        EXPECT_EQ(fitted, Text(row.fitted));
        EXPECT_TRUE(FitsFileNaming(FileNaming::Windows, fitted));
        EXPECT_TRUE(FitsFileNaming(FileNaming::Posix, fitted));
    }
}

}  // namespace
}  // namespace plakaru::picture
