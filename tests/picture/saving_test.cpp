#include "picture/saving.h"

#include <gtest/gtest.h>

#include <map>

#include "picture/file_name.h"
#include "picture_fixture.h"
#include "text/system_texts.h"

namespace plakaru::picture::testing {
namespace {

using platform::EventKind;

const std::string kOpen(texts::kTitleOpen);
const std::string kClose(texts::kTitleClose);

struct SaveCase {
    const char* name;
    std::string title;  // the 标题 cell of the second catalogue row
    int item;           // the chosen combo item
    bool failWrites;
    std::string path;  // the file written; empty: nothing may be written
    bool folderUnknown = false;  // the program's own path cannot be read
    bool windowsNames = false;   // the files follow the Windows naming rules
};

class SavingTest : public PictureTest {
protected:
    SavingTest() {
        fakes.files.folder = "C:\\Tools";
        Control("图片框1").picture = kPicture;
        AddTemplate(Text(kOpen + "Sunny card" + kClose), "http://generator.test/1.html");
        AddTemplate(Text(kOpen + "Red board" + kClose), "http://generator.test/2.html");
    }
    void Run(const SaveCase& row) {
        fakes.files.files.clear();
        fakes.messages.shown.clear();
        form.SetCell({kMainWindow, "超级列表框1"}, 1, 1, Text(row.title));
        fakes.files.failWrites = row.failWrites;
        fakes.files.folder = row.folderUnknown ? std::nullopt : std::optional<std::string>("C:\\Tools");
        FollowNamingRules(row.windowsNames);
        Control("组合框1").selectedIndex = row.item;
        Fire("按钮3", EventKind::Clicked);
    }
    // The fake files follow the Windows naming rules, or take every name.
    void FollowNamingRules(bool windows) {
        fakes.files.acceptsName = nullptr;
        if (windows) {
            fakes.files.acceptsName = [](const Text& name) { return FitsFileNaming(FileNaming::Windows, name); };
        }
    }
    void ExpectMessage(std::string_view text) {
        ASSERT_EQ(fakes.messages.shown.size(), 1U);
        EXPECT_EQ(fakes.messages.shown[0].text, Text(text));
        EXPECT_EQ(fakes.messages.shown[0].title, Text(texts::kSaveTitle));
    }
    inline static const Bytes kPicture{std::string("GIF89a\0\x01\xFFpicture", 16)};
};

TEST_F(SavingTest, WritesThePictureBytesUnderTheChosenTitleOrSaysItFailed) {
    const SaveCase cases[] = {
        {"plain title", kOpen + "Red board" + kClose, 2, false,
         "C:\\Tools/" + kOpen + "Red board" + kClose + ".gif"},
        {"brackets only", kOpen + kClose, 2, false, "C:\\Tools/" + kOpen + kClose + ".gif"},
        {"GBK character ending in the byte of a backslash", kOpen + "\x81\x5C" + kClose, 2, false,
         "C:\\Tools/" + kOpen + "\x81\x5C" + kClose + ".gif"},
        {"four-byte character", kOpen + "\x81\x30\x81\x30" + kClose, 2, false,
         "C:\\Tools/" + kOpen + "\x81\x30\x81\x30" + kClose + ".gif"},
        {"single dots", kOpen + "v1.0 a.b" + kClose, 2, false,
         "C:\\Tools/" + kOpen + "v1.0 a.b" + kClose + ".gif"},
        {"two dots", kOpen + ".." + kClose, 2, false, ""},
        {"slash", kOpen + "a/b" + kClose, 2, false, ""},
        {"backslash", kOpen + "a\\b" + kClose, 2, false, ""},
        {"parent folder", kOpen + "/../x" + kClose, 2, false, ""},
        {"control character", kOpen + "a\tb" + kClose, 2, false, ""},
        // A lead byte without a valid trail byte stands alone; the byte after it is itself.
        {"slash after a broken lead byte", kOpen + "\x81/x" + kClose, 2, false, ""},
        {"control character after a broken lead byte", kOpen + "\x81\n" + kClose, 2, false, ""},
        {"slash inside a broken four-byte character", kOpen + "\x81\x30/\x30" + kClose, 2, false, ""},
        {"write fails", kOpen + "Red board" + kClose, 2, true, ""},
        // Not the root folder in its place: that would write /【Red board】.gif.
        {"program folder unknown", kOpen + "Red board" + kClose, 2, false, "", true},
        {"placeholder chosen", kOpen + "Red board" + kClose, 0, false, ""},
        {"nothing chosen", kOpen + "Red board" + kClose, -1, false, ""},
        {"item beyond the rows", kOpen + "Red board" + kClose, 3, false, ""},
        // The files' own rules are asked about the whole name written.
        {"a colon on Windows", kOpen + "10:30" + kClose, 2, false, "", false, true},
        {"a device name on Windows", "lpt\x81\x30\x85\x35", 2, false, "", false, true},
        {"a trailing blank on Windows, before the extension", "card ", 2, false, "C:\\Tools/card .gif", false,
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Run(row);
        if (row.path.empty()) {
            EXPECT_TRUE(fakes.files.files.empty());
            ExpectMessage(texts::kSaveFailed);
        } else {
            ASSERT_EQ(fakes.files.files.size(), 1U);
            EXPECT_EQ(fakes.files.files.begin()->first, row.path);
            EXPECT_EQ(fakes.files.files.begin()->second, kPicture);
            ExpectMessage(texts::kSaveSucceeded);
        }
    }
}

// A program folder that turns new files away (an installed program's) sends the picture to
// the Plakaru folder among the user's pictures, and the box names that folder. Any other fault
// stays a failure, and so does a pictures folder that cannot take the picture either.
TEST_F(SavingTest, ARefusedProgramFolderSendsThePictureToThePicturesFolder) {
    const std::string red = kOpen + "Red board" + kClose;
    const std::string inPictures = "/home/me/Pictures/Plakaru";
    struct Row {
        const char* name;
        std::string title;
        bool programFolderRefuses;
        bool otherFault;
        std::optional<std::string> pictures;  // absent: the pictures folder cannot be made
        bool picturesFolderRefuses;
        std::string path;  // the file written; empty: nothing may be written
        std::vector<std::string> madeFolders;
    };
    const Row rows[] = {
        {"the program folder refuses",
         red,
         true,
         false,
         "/home/me/Pictures",
         false,
         inPictures + "/" + red + ".gif",
         {"Plakaru"}},
        {"the pictures folder cannot be made", red, true, false, std::nullopt, false, "", {"Plakaru"}},
        {"the pictures folder refuses too", red, true, false, "/home/me/Pictures", true, "", {"Plakaru"}},
        {"another fault, such as a full disk", red, false, true, "/home/me/Pictures", false, "", {}},
        {"a title that is no file name",
         kOpen + "a/b" + kClose,
         true,
         false,
         "/home/me/Pictures",
         false,
         "",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.files.refusingFolders.clear();
        if (row.programFolderRefuses) fakes.files.refusingFolders.insert("C:\\Tools");
        if (row.picturesFolderRefuses) fakes.files.refusingFolders.insert(inPictures);
        fakes.files.picturesFolder = row.pictures;
        fakes.files.madeFolders.clear();
        Run({row.name, row.title, 2, row.otherFault, ""});

        EXPECT_EQ(fakes.files.madeFolders, row.madeFolders);
        if (row.path.empty()) {
            EXPECT_TRUE(fakes.files.files.empty());
            ExpectMessage(texts::kSaveFailed);
            continue;
        }
        ASSERT_EQ(fakes.files.files.size(), 1U);
        EXPECT_EQ(fakes.files.files.begin()->first, row.path);
        EXPECT_EQ(fakes.files.files.begin()->second, kPicture);
        // "程序所在目录不能写入，已保存在图片文件夹：" CR LF, the folder, CR LF "请查看。", in GBK.
        ExpectMessage(
            "\xb3\xcc\xd0\xf2\xcb\xf9\xd4\xda\xc4\xbf\xc2\xbc\xb2\xbb\xc4\xdc\xd0\xb4\xc8\xeb"
            "\xa3\xac\xd2\xd1\xb1\xa3\xb4\xe6\xd4\xda\xcd\xbc\xc6\xac\xce\xc4\xbc\xfe\xbc\xd0"
            "\xa3\xba\r\n" +
            inPictures + "\r\n\xc7\xeb\xb2\xe9\xbf\xb4\xa1\xa3");
    }
}

// A read that brought nothing leaves the box empty; 保存 then writes nothing and says what to
// do first instead of a bare failure.
TEST_F(SavingTest, AnEmptyPictureBoxWritesNothingAndSaysWhatToDoFirst) {
    struct Row {
        const char* name;
        int item;
    };
    const Row rows[] = {{"a template chosen", 1}, {"no template chosen", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.files.files.clear();
        fakes.messages.shown.clear();
        form.Choose(kMainWindow, "组合框1", row.item);
        page.imageSrc = "http://unreachable.test/p.gif";
        Fire("按钮5", EventKind::Clicked);
        ASSERT_TRUE(Control("图片框1").picture.empty());
        Fire("按钮3", EventKind::Clicked);

        EXPECT_TRUE(fakes.files.files.empty());
        // "还没有图片可以保存：请先选择模板，再点击“生成”。" in GBK.
        ExpectMessage(
            "\xbb\xb9\xc3\xbb\xd3\xd0\xcd\xbc\xc6\xac\xbf\xc9\xd2\xd4\xb1\xa3\xb4\xe6\xa3\xba"
            "\xc7\xeb\xcf\xc8\xd1\xa1\xd4\xf1\xc4\xa3\xb0\xe5\xa3\xac\xd4\xd9\xb5\xe3\xbb\xf7"
            "\xa1\xb0\xc9\xfa\xb3\xc9\xa1\xb1\xa1\xa3");
    }
}

// 保存 never replaces an earlier, different picture: it takes the first of 【title】.gif,
// 【title】(2).gif, … that is free or already holds the same bytes, and the box names the file
// when it is not the title's own name. The folder of the user's pictures follows the same rule.
TEST_F(SavingTest, AnotherPictureUnderTheNameIsKeptAndTheNewOneNumbered) {
    const std::string red = kOpen + "Red board" + kClose;
    const std::string here = "C:\\Tools/" + red;
    const std::string pictures = "/home/me/Pictures/Plakaru";
    const std::string there = pictures + "/" + red;
    const Bytes other{std::string("GIF89a\0other", 12)};
    struct Row {
        const char* name;
        std::map<std::string, Bytes> before;  // files there before the save
        bool programFolderRefuses;
        std::string written;   // the file the picture went to, new or found holding it
        std::string numbered;  // the name the box gives; empty: the title's own name
    };
    const Row rows[] = {
        {"the name is free", {}, false, here + ".gif", ""},
        {"the same picture saved again", {{here + ".gif", kPicture}}, false, here + ".gif", ""},
        {"another picture under the name",
         {{here + ".gif", other}},
         false,
         here + "(2).gif",
         red + "(2).gif"},
        {"another under (2) too",
         {{here + ".gif", other}, {here + "(2).gif", other}},
         false,
         here + "(3).gif",
         red + "(3).gif"},
        {"the same picture already under (2)",
         {{here + ".gif", other}, {here + "(2).gif", kPicture}},
         false,
         here + "(2).gif",
         red + "(2).gif"},
        {"a free number before a taken one",
         {{here + ".gif", other}, {here + "(3).gif", other}},
         false,
         here + "(2).gif",
         red + "(2).gif"},
        {"the pictures folder, its name free", {{here + ".gif", other}}, true, there + ".gif", ""},
        {"the pictures folder, another picture there",
         {{there + ".gif", other}},
         true,
         there + "(2).gif",
         red + "(2).gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.files.refusingFolders.clear();
        if (row.programFolderRefuses) fakes.files.refusingFolders.insert("C:\\Tools");
        fakes.files.files = row.before;
        fakes.messages.shown.clear();
        form.SetCell({kMainWindow, "超级列表框1"}, 1, 1, Text(red));
        Control("组合框1").selectedIndex = 2;
        Fire("按钮3", EventKind::Clicked);

        // Every earlier file keeps its bytes; the picture is under the name the box gives.
        std::map<std::string, Bytes> after = row.before;
        after[row.written] = kPicture;
        EXPECT_EQ(fakes.files.files, after);
        const Text numbered = row.numbered.empty() ? Text() : Text(row.numbered);
        if (row.programFolderRefuses) {
            const Text named = numbered.empty() ? Text() : texts::kSavedInPicturesNumbered + numbered;
            ExpectMessage(
                (Text(texts::kSavedInPicturesHead) + Text(pictures) + named + texts::kSavedInPicturesTail)
                    .str());
        } else if (!numbered.empty()) {
            ExpectMessage((Text(texts::kSavedNumberedHead) + numbered + texts::kSavedNumberedTail).str());
        } else {
            ExpectMessage(texts::kSaveSucceeded);
        }
    }
}

struct SaveAsCase {
    const char* name;
    std::string title;  // the 标题 cell of the second catalogue row
    int item;           // the chosen combo item
    Bytes picture;
    std::optional<Text> answer;  // the dialog's answer; empty: cancelled
    bool failWrites;
    std::string offered;  // the name the dialog offers; empty: no dialog
    std::string_view message;  // empty: no message
    bool windowsNames = false;  // the files follow the Windows naming rules
};

// "另存为…": the name offered comes from the title and the picture's first bytes; the bytes go
// unchanged to the path the user chose; the result is told in 保存's box.
TEST_F(SavingTest, SaveAsOffersTheTitleWithTheRealExtensionAndWritesWhereTheUserChose) {
    const std::string red = kOpen + "Red board" + kClose;
    const std::string plain(texts::kSaveAsPlainName);
    const Bytes gif87{std::string("GIF87a\x01\x00", 8)};
    const Bytes jpeg{std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)};
    const Bytes png{std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)};
    const Bytes bmp{std::string("BM\x3A\0\0\0", 6)};
    const Bytes almostPng{std::string("\x89PNG\r\n\x1A", 7)};
    const Text chosen = "/home/user/Pictures/mine.pic";
    const std::string_view ok = texts::kSaveAsSucceeded;
    const SaveAsCase cases[] = {
        {"GIF", red, 2, kPicture, chosen, false, red + ".gif", ok},
        {"GIF87a", red, 2, gif87, chosen, false, red + ".gif", ok},
        {"JPEG", red, 2, jpeg, chosen, false, red + ".jpg", ok},
        {"PNG", red, 2, png, chosen, false, red + ".png", ok},
        {"another format keeps .gif", red, 2, bmp, chosen, false, red + ".gif", ok},
        {"a cut PNG signature is no PNG", red, 2, almostPng, chosen, false, red + ".gif", ok},
        {"a title 保存 refuses gives the plain name", kOpen + "a/../b" + kClose, 2, png, chosen, false,
         plain + ".png", ok},
        {"no template chosen gives the plain name", red, 0, jpeg, chosen, false, plain + ".jpg", ok},
        {"an empty title gives the plain name", "", 2, kPicture, chosen, false, plain + ".gif", ok},
        {"cancelled", red, 2, kPicture, std::nullopt, false, red + ".gif", ""},
        {"the write fails", red, 2, kPicture, chosen, true, red + ".gif", texts::kSaveFailed},
        {"no bytes: no dialog", red, 2, Bytes(), chosen, false, "", ""},
        // A name the files would refuse is never offered.
        {"a title with a colon on Windows", kOpen + "10:30" + kClose, 2, png, chosen, false, plain + ".png", ok,
         true},
        {"a title with a bar on Windows", kOpen + "a|b" + kClose, 2, jpeg, chosen, false, plain + ".jpg", ok, true},
        {"a device name on Windows", "CON", 2, kPicture, chosen, false, plain + ".gif", ok, true},
        {"a colon elsewhere", kOpen + "10:30" + kClose, 2, png, chosen, false, kOpen + "10:30" + kClose + ".png",
         ok},
        {"a trailing blank on Windows, before the extension", "card ", 2, png, chosen, false, "card .png", ok, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fakes.files.files.clear();
        fakes.messages.shown.clear();
        fakes.fileDialogs.offered.clear();
        fakes.fileDialogs.answer = row.answer;
        fakes.files.failWrites = row.failWrites;
        FollowNamingRules(row.windowsNames);
        form.SetCell({kMainWindow, "超级列表框1"}, 1, 1, Text(row.title));
        Control("组合框1").selectedIndex = row.item;
        Control("图片框1").picture = row.picture;
        Fire("图片框1", EventKind::SaveAsChosen);

        if (row.offered.empty()) {
            EXPECT_TRUE(fakes.fileDialogs.offered.empty());
        } else {
            EXPECT_EQ(fakes.fileDialogs.offered, std::vector<Text>{Text(row.offered)});
        }
        const bool written = row.message == ok;
        if (written) {
            ASSERT_EQ(fakes.files.files.size(), 1U);
            EXPECT_EQ(fakes.files.files.begin()->first, chosen.str());
            EXPECT_EQ(fakes.files.files.begin()->second, row.picture);
        } else {
            EXPECT_TRUE(fakes.files.files.empty());
        }
        if (row.message.empty()) {
            EXPECT_TRUE(fakes.messages.shown.empty());
        } else {
            ExpectMessage(row.message);
        }
    }
}

}  // namespace
}  // namespace plakaru::picture::testing
