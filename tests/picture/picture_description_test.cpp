// What the main picture box tells assistive technology after a read: the template and the
// picture's size, or what went wrong.

#include "picture/picture_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture_fixture.h"
#include "text/system_texts.h"

namespace plakaru::picture::testing {
namespace {

using platform::EventKind;

// A GIF's header declaring a logical screen of 396 x 515, then its end.
const Bytes kGif{std::string("GIF89a\x8c\x01\x03\x02\x00\x00\x00;", 14)};
const Text kTitle{"\xA1\xBEone\xA1\xBF"};

class PictureDescriptionTest : public PictureTest {
protected:
    PictureDescriptionTest() { AddTemplate(kTitle, Text("http://generator.test/t/1.html")); }
};

TEST_F(PictureDescriptionTest, AReadSaysWhatThePictureBoxShows) {
    const Text size = Text("396") + texts::kSpokenTimes + Text("515") + texts::kSpokenPixels;
    const struct Row {
        const char* what;
        std::string imageSrc;  // the preview's address the page gives
        Bytes served;          // what that address answers
        int chosen;            // the combo box's selection: 0 is the placeholder
        bool failed;           // the status line's text describes it
        Text description;
    } rows[] = {
        {"a picture of the chosen template", "http://img.test/p.gif", kGif, 1, false,
         kTitle + texts::kSpokenSeparator + size},
        {"a picture of the generator's own page", "http://img.test/p.gif", kGif, 0, false, size},
        {"no preview on the page", "", {}, 1, true, {}},
        {"bytes that are no picture", "http://img.test/p.gif", Bytes(std::string("<html>")), 1, true, {}},
        // 20000 x 20000: larger than a box decodes, so the box shows nothing.
        {"a picture too large to show",
         "http://img.test/p.gif",
         Bytes(std::string("GIF89a\x20\x4e\x20\x4e\x00\x00\x00;", 14)),
         1,
         true,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Control("图片框1").description = Text("没有图片");
        page.imageSrc = Text(row.imageSrc);
        web.Serve("img.test:80/p.gif", row.served);
        form.SelectItem({kMainWindow, "组合框1"}, row.chosen);
        Fire("按钮5", EventKind::Clicked);
        const Text expected = row.failed ? Control("标签15").text : row.description;
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Control("图片框1").description, expected);
    }
}

// The lines the picture shows go into its description, and its file leaves under the title
// with the picture's real extension: the lines written by the last make of the chosen page,
// none for the page's own sample once another template is chosen.
TEST_F(PictureDescriptionTest, AMadePictureSaysItsLinesAndLeavesUnderItsTitle) {
    // A JPEG's start: its signature and a frame header of 515 x 396.
    const Bytes jpeg{std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x02\x03\x01\x8c\x03", 12)};
    const Text size = Text("396") + texts::kSpokenTimes + Text("515") + texts::kSpokenPixels;
    AddTemplate(Text("\xA1\xBEtwo\xA1\xBF"), Text("http://generator.test/t/2.html"));
    page.imageSrc = Text("http://img.test/p.jpg");
    web.Serve("img.test:80/p.jpg", jpeg);
    form.Choose(kMainWindow, "组合框1", 1);
    const char* const lines[] = {"first", "", "third", ""};
    for (std::size_t i = 0; i < 4; ++i) Control(std::string("编辑框") + std::to_string(i + 1)).text = Text(lines[i]);
    const Text withLines = kTitle + texts::kSpokenLinesHead + Text("first") + texts::kSpokenLineSeparator +
                           Text("third") + texts::kSpokenSeparator + size;
    const Text withoutLines = Text("\xA1\xBEtwo\xA1\xBF") + texts::kSpokenSeparator + size;

    const struct Row {
        const char* what;
        std::function<void()> act;
        Text description;
        Text fileName;
    } rows[] = {
        {"生成 with two of four lines", [&] { Fire("按钮1", EventKind::Clicked); }, withLines,
         kTitle + Text(".jpg")},
        {"the same page read again", [&] { Fire("按钮5", EventKind::Clicked); }, withLines, kTitle + Text(".jpg")},
        {"another template's own sample", [&] {
             form.Choose(kMainWindow, "组合框1", 2);
             Fire("按钮5", EventKind::Clicked);
         },
         withoutLines, Text("\xA1\xBEtwo\xA1\xBF.jpg")},
        {"a read that brought no picture", [&] {
             web.Serve("img.test:80/p.jpg", Bytes(std::string("<html>")));
             Fire("按钮5", EventKind::Clicked);
         },
         {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        EXPECT_EQ(Control("图片框1").description, row.description.empty() ? Control("标签15").text : row.description);
        EXPECT_EQ(Control("图片框1").fileName, row.fileName);
    }
}

}  // namespace
}  // namespace plakaru::picture::testing
