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

// The box of a write that failed in `folder` for `reason`.
Text FailedIn(const std::string& folder, const Text& reason) {
    return Text(texts::kSaveFailedInFolder) + Text(folder) + texts::kSaveFailedReason + reason +
           texts::kSaveFailedSaveAs;
}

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
            // A write the system refused says where and why; anything else is the plain failure.
            ExpectMessage((row.failWrites ? FailedIn("C:\\Tools", fakes.files.writeFault.systemMessage)
                                          : Text(texts::kSaveFailed))
                              .str());
        } else {
            ASSERT_EQ(fakes.files.files.size(), 1U);
            EXPECT_EQ(fakes.files.files.begin()->first, row.path);
            EXPECT_EQ(fakes.files.files.begin()->second, kPicture);
            ExpectMessage(texts::kSaveSucceeded);
        }
    }
}

// A program folder that turns new files away (an installed program's) sends the picture to
// the Plakaru folder among the user's pictures, and the box says plainly where it went. Any other
// fault stays a failure, and so does a pictures folder that cannot take the picture either: the
// box then names the folder that failed and the system's reason, and points to 另存为….
TEST_F(SavingTest, ARefusedProgramFolderSendsThePictureToThePicturesFolder) {
    using Kind = platform::FileFault::Kind;
    const std::string red = kOpen + "Red board" + kClose;
    const std::string inPictures = "/home/me/Pictures/Plakaru";
    const Text noPermission(texts::kFaultNoPermission);
    struct Row {
        const char* name;
        std::string title;
        bool programFolderRefuses;
        std::optional<platform::FileFault> otherFault;  // what every write meets
        std::optional<std::string> pictures;            // absent: the pictures folder cannot be made
        bool picturesFolderRefuses;
        std::string path;  // the file written; empty: nothing may be written
        std::vector<std::string> madeFolders;
        Text message;
    };
    const Row rows[] = {
        // "已保存：" and the file's path, in GBK.
        {"the program folder refuses",
         red,
         true,
         std::nullopt,
         "/home/me/Pictures",
         false,
         inPictures + "/" + red + ".gif",
         {"Plakaru"},
         Text("\xd2\xd1\xb1\xa3\xb4\xe6\xa3\xba" + inPictures + "/" + red + ".gif")},
        {"the pictures folder cannot be made",
         red,
         true,
         std::nullopt,
         std::nullopt,
         false,
         "",
         {"Plakaru"},
         FailedIn("C:\\Tools", noPermission)},
        {"the pictures folder refuses too",
         red,
         true,
         std::nullopt,
         "/home/me/Pictures",
         true,
         "",
         {"Plakaru"},
         FailedIn(inPictures, noPermission)},
        // "保存失败：无法写入文件夹" CR LF, the folder, CR LF "原因：磁盘空间不足" CR LF
        // "可以右键点击图片，选择“另存为…”，保存到别的文件夹。", in GBK.
        {"a full disk",
         red,
         false,
         platform::FileFault{Kind::NoSpace, Text("No space left on device")},
         "/home/me/Pictures",
         false,
         "",
         {},
         Text("\xb1\xa3\xb4\xe6\xca\xa7\xb0\xdc\xa3\xba\xce\xde\xb7\xa8\xd0\xb4\xc8\xeb\xce\xc4\xbc\xfe\xbc"
              "\xd0"
              "\r\nC:\\Tools\r\n"
              "\xd4\xad\xd2\xf2\xa3\xba\xb4\xc5\xc5\xcc\xbf\xd5\xbc\xe4\xb2\xbb\xd7\xe3\r\n"
              "\xbf\xc9\xd2\xd4\xd3\xd2\xbc\xfc\xb5\xe3\xbb\xf7\xcd\xbc\xc6\xac\xa3\xac\xd1\xa1\xd4\xf1\xa1"
              "\xb0"
              "\xc1\xed\xb4\xe6\xce\xaa\xa1\xad\xa1\xb1\xa3\xac\xb1\xa3\xb4\xe6\xb5\xbd\xb1\xf0\xb5\xc4\xce"
              "\xc4"
              "\xbc\xfe\xbc\xd0\xa1\xa3")},
        {"a full disk among the pictures",
         red,
         true,
         platform::FileFault{Kind::NoSpace, Text("No space left on device")},
         "/home/me/Pictures",
         false,
         "",
         {"Plakaru"},
         FailedIn(inPictures, Text(texts::kFaultNoSpace))},
        {"a read-only disk",
         red,
         false,
         platform::FileFault{Kind::ReadOnly, Text("Read-only file system")},
         "/home/me/Pictures",
         false,
         "",
         {},
         FailedIn("C:\\Tools", Text(texts::kFaultReadOnly))},
        {"a fault the program has no words for: the system's",
         red,
         false,
         platform::FileFault{Kind::Other, Text("Input/output error")},
         "/home/me/Pictures",
         false,
         "",
         {},
         FailedIn("C:\\Tools", Text("Input/output error"))},
        {"a title that is no file name",
         kOpen + "a/b" + kClose,
         true,
         std::nullopt,
         "/home/me/Pictures",
         false,
         "",
         {},
         Text(texts::kSaveFailed)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.files.refusingFolders.clear();
        if (row.programFolderRefuses) fakes.files.refusingFolders.insert("C:\\Tools");
        if (row.picturesFolderRefuses) fakes.files.refusingFolders.insert(inPictures);
        fakes.files.picturesFolder = row.pictures;
        fakes.files.madeFolders.clear();
        if (row.otherFault) fakes.files.writeFault = *row.otherFault;
        Run({row.name, row.title, 2, row.otherFault.has_value(), ""});

        EXPECT_EQ(fakes.files.madeFolders, row.madeFolders);
        ExpectMessage(row.message.str());
        if (row.path.empty()) {
            EXPECT_TRUE(fakes.files.files.empty());
            continue;
        }
        ASSERT_EQ(fakes.files.files.size(), 1U);
        EXPECT_EQ(fakes.files.files.begin()->first, row.path);
        EXPECT_EQ(fakes.files.files.begin()->second, kPicture);
    }
}

// A box that holds no GIF, JPEG or PNG holds no picture: 保存 writes nothing and gives the
// reason the status line gave for the last read, or, when no read told one, what to do first.
// Each row starts from the read that left the box so (none: the bytes were there before).
TEST_F(SavingTest, WithNoPictureInTheBoxSaveWritesNothingAndSaysWhy) {
    web.Serve("img.test:80/gone.gif", Bytes(std::string("<html>404 Not Found</html>")), 404);
    const auto reasonOf = [](std::string_view status) {
        return Text(status.substr(std::string_view(texts::kStatusReadFailedHead).size()));
    };
    struct Row {
        const char* name;
        int itemAtRead;
        std::optional<const char*> imageSrc;  // the page's preview image at the read; absent: no read
        Bytes before;                         // the box's bytes before
        int itemAtSave;
        Text reason;  // after "还没有图片可以保存："
    };
    const Row rows[] = {
        // "无法连接生成图片的网站" in GBK.
        {"the site cannot be reached", 2, "http://unreachable.test/p.gif", kPicture, 2,
         Text("\xce\xde\xb7\xa8\xc1\xac\xbd\xd3\xc9\xfa\xb3\xc9\xcd\xbc\xc6\xac\xb5\xc4\xcd\xf8\xd5\xbe")},
        {"an error page in place of the picture", 2, "http://img.test/gone.gif", kPicture, 2,
         reasonOf(texts::kStatusReadNotAPicture)},
        {"a page without a preview image", 2, "", kPicture, 2, reasonOf(texts::kStatusReadNoPicture)},
        {"no template chosen", 0, "http://unreachable.test/p.gif", kPicture, 0,
         Text(texts::kSaveChooseTemplateFirst)},
        {"a template chosen after a read without one", 0, "http://unreachable.test/p.gif", kPicture, 2,
         Text(texts::kSaveGenerateFirst)},
        {"an error page held before any read", 2, std::nullopt, Bytes(std::string("<html>error</html>")), 2,
         Text(texts::kSaveGenerateFirst)},
        {"an empty box before any read", 2, std::nullopt, Bytes(), 2, Text(texts::kSaveGenerateFirst)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.files.files.clear();
        fakes.messages.shown.clear();
        ctx.pictureWork.readFailure = Text();
        Control("图片框1").picture = row.before;
        if (row.imageSrc) {
            Control("组合框1").selectedIndex = row.itemAtRead;
            page.imageSrc = *row.imageSrc;
            Fire("按钮5", EventKind::Clicked);
            EXPECT_TRUE(Control("图片框1").picture.empty()) << "a read that brought no picture leaves none";
        }
        Control("组合框1").selectedIndex = row.itemAtSave;
        Fire("按钮3", EventKind::Clicked);

        EXPECT_TRUE(fakes.files.files.empty());
        // "还没有图片可以保存：" in GBK, then the reason.
        ExpectMessage(
            (Text("\xbb\xb9\xc3\xbb\xd3\xd0\xcd\xbc\xc6\xac\xbf\xc9\xd2\xd4\xb1\xa3\xb4\xe6\xa3\xba") +
             row.reason)
                .str());
    }
}

// 保存 never replaces an earlier, different picture: it takes the first of 【title】.gif,
// 【title】(2).gif, … that is free or already holds the same bytes, and the box names the file
// when it is not the title's own name. The folder of the user's pictures follows the same rule,
// and there the box names the file every time.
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
            ExpectMessage((Text(texts::kSavedAt) + Text(row.written)).str());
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
