/*
 * Presses the generate button on the fake main window and checks which page calls follow, in what
 * order and at what fake-clock times. The fixture fills the four edit boxes and serves one
 * picture; WriteCalls lists the page calls of one press up to its wait, and each test appends what
 * should come after. Two tests post events from the click hook, so that a second press or the loss
 * of the window falls inside that wait.
 */
#include "picture/generate.h"

#include <gtest/gtest.h>

#include "picture_fixture.h"

namespace plakaru::picture::testing {
namespace {

using platform::EventKind;

class GenerateTest : public PictureTest {
protected:
    GenerateTest() {
        Control("编辑框1").text = "\xCE\xD2 line one";  // GBK bytes pass through untouched
        Control("编辑框2").text = "";
        // Quotes and brackets that could end a script call must reach the page driver as plain
        // text.
        Control("编辑框3").text = "\"); alert(1); (\"";
        Control("编辑框4").text = "  four  ";
        page.imageSrc = "http://img.test/p.gif";
        web.Serve("img.test:80/p.gif", kPicture);
    }

    // The length is given (6 + 1 + 7 = 14) because a string built from the bare literal would stop
    // at the zero byte.
    inline static const Bytes kPicture{std::string("GIF89a\0picture", 14)};

    static std::vector<std::string> WriteCalls() {
        return {"Attach",
                "SetInputValue Id==text1 \xCE\xD2 line one",
                "SetInputValue Id==text2 ",
                "SetInputValue Id==text3 \"); alert(1); (\"",
                "SetInputValue Id==text4   four  ",
                "ClickImage btnmake"};
    }
};

TEST_F(GenerateTest, WritesFourLinesPausingAfterEachClicksWaitsAndReads) {
    Fire("按钮1", EventKind::Clicked);

    std::vector<std::string> expected = WriteCalls();
    expected.insert(expected.end(), {"Attach", "GetImageSrc previewimg"});
    EXPECT_EQ(page.calls, expected);
    // 20 ms after each write, then 2000 ms for the page to work.
    EXPECT_EQ(page.callTimesMs, (std::vector<long long>{0, 0, 20, 40, 60, 80, 2080, 2080}));
    EXPECT_EQ(Count("Fetch GET img.test:80/p.gif"), 1);
    EXPECT_EQ(Control("图片框1").picture, kPicture);
}

TEST_F(GenerateTest, ASecondPressDuringTheWaitRunsAWholeGenerateFirst) {
    bool pressed = false;
    page.onClick = [&] {
        // The nested press clicks too; without this guard every click would post a further press.
        if (pressed) return;
        pressed = true;
        // The press arrives while the first generate sleeps in its wait.
        fakes.events.Post([&] { fakes.events.Post([&] { Fire("按钮1", EventKind::Clicked); }); });
    };
    Fire("按钮1", EventKind::Clicked);

    std::vector<std::string> expected = WriteCalls();
    const std::vector<std::string> nested = WriteCalls();
    expected.insert(expected.end(), nested.begin(), nested.end());
    // The nested run reads first, then the outer wait ends and the outer run reads.
    expected.insert(expected.end(), {"Attach", "GetImageSrc previewimg", "Attach", "GetImageSrc previewimg"});
    EXPECT_EQ(page.calls, expected);
    EXPECT_EQ(Count("Fetch GET img.test:80/p.gif"), 2);
    EXPECT_FALSE(fakes.events.HasPending());
}

TEST_F(GenerateTest, MainWindowDestroyedDuringTheWaitEndsWithoutARead) {
    page.onClick = [&] {
        fakes.events.Post([&] {
            form.DestroyWindow(kMainWindow);
            fakes.events.Quit(0);
        });
    };
    Fire("按钮1", EventKind::Clicked);

    EXPECT_EQ(page.calls, WriteCalls());
    EXPECT_TRUE(web.requests.empty());
    EXPECT_FALSE(form.WindowExists(kMainWindow));
    // A full wait would end at 2080 ms, so less than 2000 shows it was cut short.
    EXPECT_LT(ElapsedMs(), 2000);
}

}  // namespace
}  // namespace plakaru::picture::testing
