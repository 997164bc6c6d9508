// What the main picture box tells assistive technology after a read: the template and the
// picture's size, or what went wrong.

#include "picture/picture_description.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plakaru::picture::testing
