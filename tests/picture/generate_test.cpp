#include "picture/generate.h"

#include <gtest/gtest.h>

#include "picture_fixture.h"
#include "text/system_texts.h"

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

// A save pressed before the window went waits for a picture that never comes: nothing is
// saved and no box opens over a program that is ending.
TEST_F(GenerateTest, MainWindowDestroyedDuringTheWaitEndsWithoutARead) {
    AddTemplate("\xA1\xBEone\xA1\xBF", "http://generator.test/1.html");
    Control("组合框1").selectedIndex = 1;
    Control("图片框1").picture = kPicture;
    page.onClick = [&] {
        fakes.events.Post([&] {
            Fire("按钮3", EventKind::Clicked);
            form.DestroyWindow(kMainWindow);
            fakes.events.Quit(0);
        });
    };
    Fire("按钮1", EventKind::Clicked);

    EXPECT_EQ(page.calls, WriteCalls());
    EXPECT_TRUE(web.requests.empty());
    EXPECT_FALSE(form.WindowExists(kMainWindow));
    EXPECT_LT(ElapsedMs(), 2000);
    EXPECT_TRUE(fakes.files.files.empty());
    EXPECT_TRUE(fakes.messages.shown.empty());
}

// While a picture is being made the status line says so, whatever happens during the wait: a
// page that finishes loading, a read of the page's preview nested in it. The make's own read
// then tells how it went.
TEST_F(GenerateTest, TheStatusLineSaysAPictureIsBeingMadeUntilItsReadStarts) {
    std::vector<Text> seen;  // the status line at moments during the wait
    page.onClick = [&] {
        fakes.events.Post([&] {
            seen.push_back(Control("标签15").text);
            Fire("超文本浏览框1", EventKind::PageLoaded);
            seen.push_back(Control("标签15").text);
            Fire("按钮5", EventKind::Clicked);
            seen.push_back(Control("标签15").text);
        });
    };
    Fire("按钮1", EventKind::Clicked);

    const Text making(texts::kStatusMaking);
    EXPECT_EQ(seen, (std::vector<Text>{making, making, making}));
    ASSERT_GE(form.log.size(), 2U);
    EXPECT_EQ(form.log[0], "SetText MainWindow/标签15 " + making.str()) << "before the page is touched";
    EXPECT_EQ(form.log[1], "Page Attach");
    EXPECT_EQ(Control("标签15").text, Text(texts::kStatusRead));
    EXPECT_EQ(Control("图片框1").picture, kPicture);
}

// 保存 pressed while a picture is being made saves the picture that the make brings, once it
// has arrived, or says that none came; the picture shown before is never saved.
TEST_F(GenerateTest, ASavePressedDuringTheMakeSavesThePictureItBrings) {
    AddTemplate("\xA1\xBEone\xA1\xBF", "http://generator.test/1.html");
    web.Serve("img.test:80/gone.gif", Bytes(std::string("<html>404 Not Found</html>")), 404);
    const Bytes earlier{std::string("GIF89a\0earlier", 14)};
    const Text noPicture(texts::kSaveNoPictureHead);
    const std::string_view failedHead = texts::kStatusReadFailedHead;
    struct Row {
        const char* name;
        const char* imageSrc;
        int presses;
        bool duringTheDownload;  // pressed while the make's read downloads, not during the wait
        Text message;
        bool saved;  // the made picture is in the program's folder
    };
    const Row rows[] = {
        {"the picture arrives", "http://img.test/p.gif", 1, false, Text(texts::kSaveSucceeded), true},
        {"pressed twice", "http://img.test/p.gif", 2, false, Text(texts::kSaveSucceeded), true},
        {"pressed while the picture downloads", "http://img.test/p.gif", 1, true, Text(texts::kSaveSucceeded),
         true},
        {"the site cannot be reached", "http://down.test/p.gif", 1, false,
         noPicture + Text(std::string_view(texts::kStatusReadUnreachable).substr(failedHead.size())), false},
        {"an error page comes", "http://img.test/gone.gif", 1, false,
         noPicture + Text(std::string_view(texts::kStatusReadNotAPicture).substr(failedHead.size())), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.files.files.clear();
        fakes.messages.shown.clear();
        Control("组合框1").selectedIndex = 1;
        Control("图片框1").picture = earlier;
        page.imageSrc = row.imageSrc;
        const auto press = [&] {
            for (int i = 0; i < row.presses; ++i) Fire("按钮3", EventKind::Clicked);
            EXPECT_TRUE(fakes.messages.shown.empty()) << "nothing is said before the picture has come";
        };
        page.onClick = [&] {
            if (!row.duringTheDownload) fakes.events.Post(press);
        };
        web.onFetch = [&](const std::string&) {
            if (row.duringTheDownload) press();
        };
        Fire("按钮1", EventKind::Clicked);

        ASSERT_EQ(fakes.messages.shown.size(), 1U);
        EXPECT_EQ(fakes.messages.shown[0].text, row.message);
        const std::map<std::string, Bytes> expected =
            row.saved ? std::map<std::string, Bytes>{{"/opt/plakaru/\xA1\xBEone\xA1\xBF.gif", kPicture}}
                      : std::map<std::string, Bytes>{};
        EXPECT_EQ(fakes.files.files, expected);
    }
}

}  // namespace
}  // namespace plakaru::picture::testing
