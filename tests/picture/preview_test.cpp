#include "picture/preview.h"

#include <gtest/gtest.h>

#include <sstream>

#include "picture_fixture.h"
#include "text/system_texts.h"

namespace plakaru::picture::testing {
namespace {

using platform::EventKind;

const std::string kTemplate = "http://generator.test/t/2.html";

std::string Caption(std::string_view text) {
    return "SetText MainWindow/标签15 " + std::string(text);
}

class PreviewTest : public PictureTest {
protected:
    PreviewTest() {
        page.imageSrc = "http://img.test/p.gif";
        web.Serve("img.test:80/p.gif", kOuter);
        web.Serve("img.test:80/inner.gif", kInner);
        AddTemplate("\xA1\xBEone\xA1\xBF", Text(kTemplate));
    }
    void ChooseFirstTemplate() { form.Choose(kMainWindow, "组合框1", 1); }
    // Both pictures are 12 bytes long and so give the same SetPicture log line; only the stored
    // bytes tell them apart.
    inline static const Bytes kOuter{std::string("GIF89a\0outer", 12)};
    inline static const Bytes kInner{std::string("GIF89a\0inner", 12)};
};

TEST_F(PreviewTest, ReadShowsTheBusyAnimationThenThePictureAndItsCaptions) {
    Fire("按钮5", EventKind::Clicked);

    const std::vector<std::string> expected = {
        "Hide MainWindow/图片框1",
        "Show MainWindow/图片框2",
        Caption(texts::kStatusReading),
        "Page Attach",
        "Page GetImageSrc previewimg",
        "Fetch GET img.test:80/p.gif",
        "SetPicture MainWindow/图片框1 12 bytes",
        "Show MainWindow/图片框1",
        "Hide MainWindow/图片框2",
        Caption(texts::kStatusRead),
    };
    EXPECT_EQ(form.log, expected);
    EXPECT_EQ(Control("图片框1").picture, kOuter);
}

// A read claims success only when a picture came; otherwise the status line says why none
// came. The box ends up holding the picture that came, and nothing when none did: an error page
// in it would be saved, copied or dragged as the picture (saving from there: saving_test).
TEST_F(PreviewTest, ReadSaysWhyNoPictureCameInsteadOfClaimingSuccess) {
    const Bytes jpeg{std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)};
    const Bytes png{std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)};
    const Bytes errorPage{std::string("<html>404 Not Found</html>")};
    web.Serve("img.test:80/p.jpg", jpeg);
    web.Serve("img.test:80/p.png", png);
    web.Serve("img.test:80/gone.gif", errorPage, 404);
    web.Serve("img.test:80/empty.gif", Bytes());
    web.Serve("img.test:80/page.gif", Bytes(std::string("<!DOCTYPE html><p>busy, try later</p>")));
    struct Row {
        const char* name;
        bool templateChosen;
        const char* imageSrc;  // what the page's preview image holds; empty: no such image
        std::string_view status;
        Bytes picture;  // what 图片框1 holds afterwards
    };
    const Row rows[] = {
        {"a GIF", true, "http://img.test/p.gif", texts::kStatusRead, kOuter},
        {"a JPEG", true, "http://img.test/p.jpg", texts::kStatusRead, jpeg},
        {"a PNG", true, "http://img.test/p.png", texts::kStatusRead, png},
        {"no template chosen, the start page has no preview", false, "", texts::kStatusReadNoTemplate,
         Bytes()},
        {"no template chosen, a download that fails", false, "http://down.test/p.gif",
         texts::kStatusReadNoTemplate, Bytes()},
        {"a template page without a preview image", true, "", texts::kStatusReadNoPicture, Bytes()},
        {"the site cannot be reached", true, "http://down.test/p.gif", texts::kStatusReadUnreachable,
         Bytes()},
        {"an error page instead of the picture", true, "http://img.test/gone.gif",
         texts::kStatusReadNotAPicture, Bytes()},
        {"an answer that is no GIF, JPEG or PNG", true, "http://img.test/page.gif",
         texts::kStatusReadNotAPicture, Bytes()},
        {"an empty answer", true, "http://img.test/empty.gif", texts::kStatusReadNotAPicture, Bytes()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Control("图片框1").picture = kDesignPicture;
        form.Choose(kMainWindow, "组合框1", row.templateChosen ? 1 : 0);
        page.imageSrc = row.imageSrc;
        Fire("按钮5", EventKind::Clicked);

        EXPECT_EQ(Control("图片框1").picture, row.picture);
        EXPECT_TRUE(Control("图片框1").visible);
        EXPECT_FALSE(Control("图片框2").visible);
        EXPECT_EQ(Control("标签15").text, Text(row.status));
    }
}

TEST_F(PreviewTest, AReadNestedInADownloadFinishesFirstAndTheOuterPictureStays) {
    web.onFetch = [&](const std::string& request) {
        // The nested read requests inner.gif and leaves here; without this test it would start yet
        // another read.
        if (request != "img.test:80/p.gif") return;
        page.imageSrc = "http://img.test/inner.gif";
        Fire("按钮5", EventKind::Clicked);
    };
    Fire("按钮5", EventKind::Clicked);

    // The first SetPicture entry belongs to the nested read. Counting from it gives 2, the second
    // being the outer read, whose picture therefore stays.
    const auto inner = std::find(form.log.begin(), form.log.end(), "SetPicture MainWindow/图片框1 12 bytes");
    ASSERT_NE(inner, form.log.end());
    EXPECT_EQ(std::count(inner, form.log.end(), "SetPicture MainWindow/图片框1 12 bytes"), 2);
    EXPECT_EQ(Control("图片框1").picture, kOuter);
    EXPECT_EQ(form.log.back(), Caption(texts::kStatusRead));
    EXPECT_TRUE(Control("图片框1").visible);
    EXPECT_FALSE(Control("图片框2").visible);
}

// The picture on its way is the one the user means: a save pressed during the download waits
// for it, and the picture shown before is never saved.
TEST_F(PreviewTest, ASaveDuringADownloadSavesThePictureItBrings) {
    ChooseFirstTemplate();
    web.onFetch = [&](const std::string&) {
        Fire("按钮3", EventKind::Clicked);
        EXPECT_TRUE(fakes.messages.shown.empty());
        EXPECT_TRUE(fakes.files.files.empty());
    };
    Fire("按钮5", EventKind::Clicked);

    ASSERT_EQ(fakes.files.files.size(), 1U);
    EXPECT_EQ(fakes.files.files.begin()->second, kOuter);
    ASSERT_EQ(fakes.messages.shown.size(), 1U);
    EXPECT_EQ(fakes.messages.shown[0].text, Text(texts::kSaveSucceeded));
}

TEST_F(PreviewTest, MainWindowDestroyedDuringADownloadEndsTheReadQuietly) {
    web.onFetch = [&](const std::string&) {
        form.DestroyWindow(kMainWindow);
        fakes.events.Quit(0);
    };
    Fire("按钮5", EventKind::Clicked);
    EXPECT_FALSE(form.WindowExists(kMainWindow));
    // The closing caption is still logged, which shows that the handler ran to its end after the
    // window had gone.
    EXPECT_EQ(form.log.back(), Caption(texts::kStatusRead));  // the absent label ignored it
}

TEST_F(PreviewTest, ATickAfterMainWindowIsGoneDoesNotRead) {
    form.DestroyWindow(kMainWindow);  // both addresses now read as empty
    // Two empty addresses count as equal while the window exists and would start a read, so the
    // handler has to tell a missing window apart from them.
    PreviewTimerTick(ctx);
    EXPECT_TRUE(page.calls.empty());
}

// The order matters because the read lets events through: with the timer still running, another
// tick could match and start a second read inside the first.
TEST_F(PreviewTest, MatchingTickStopsTheTimerBeforeReading) {
    ChooseFirstTemplate();
    form.log.clear();
    Fire("时钟1", EventKind::Tick);
    ASSERT_GE(form.log.size(), 2U);
    EXPECT_EQ(form.log[0], "SetTimerPeriod MainWindow/时钟1 0");
    EXPECT_EQ(form.log[1], "Hide MainWindow/图片框1");
}

TEST_F(PreviewTest, PageLoadedRestartsPollingAndSaysAPictureCanBeRead) {
    Fire("超文本浏览框1", EventKind::PageLoaded);
    EXPECT_EQ(form.log, (std::vector<std::string>{"SetTimerPeriod MainWindow/时钟1 500",
                                                  Caption(texts::kStatusPageLoaded)}));
}

// A scenario is a sequence of steps: choose (the first template), redirect (the browser ends
// up at another address), blank (the browser reports an empty address), loaded (the page
// finished), tick (the polling timer fires, if it runs).
struct PollingCase {
    const char* name;
    // Step words separated by spaces; a word the loop does not know does nothing.
    const char* steps;
    // How often the page was asked for the image address.
    int reads;
    // 0 when the timer ended stopped, 500 when it is still polling.
    int finalPeriod;
};

// For "choose tick tick loaded tick tick", the first tick matches, reads and sets the period to 0,
// so the second is skipped. The page load sets 500 again, the third tick reads and stops the
// timer, and the fourth is skipped: 2 reads, period 0.
TEST_F(PreviewTest, PollingReadsOnceTheBrowserShowsTheChosenAddress) {
    const PollingCase cases[] = {
        {"no template chosen", "tick loaded tick tick", 0, 500},
        {"page finished before the first tick", "choose loaded tick tick", 1, 0},
        {"slow page read twice", "choose tick tick loaded tick tick", 2, 0},
        {"stopped timer restarted only by a page load", "choose tick tick tick", 1, 0},
        {"redirect never matches", "choose redirect tick loaded tick tick", 0, 500},
        {"two empty addresses count as equal", "blank tick tick", 1, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // All cases share one window, so the addresses, the timer and the log are put back before
        // each; otherwise a stopped timer or old reads would carry over.
        Control("超文本浏览框1").address = kHome;
        Control("编辑框_地址").text = "";
        Control("时钟1").timerPeriod = 500;  // as start-up leaves it
        form.log.clear();

        std::istringstream steps(row.steps);
        for (std::string step; steps >> step;) {
            if (step == "choose") ChooseFirstTemplate();
            // Only the browser's address changes; the address box keeps the chosen one, so the two
            // never match and polling goes on.
            if (step == "redirect") Control("超文本浏览框1").address = Text(kTemplate + "?from=redirect");
            if (step == "blank") Control("超文本浏览框1").address = "";
            if (step == "loaded") Fire("超文本浏览框1", EventKind::PageLoaded);
            if (step == "tick") TickIfPolling();
        }
        EXPECT_EQ(Count("Page GetImageSrc previewimg"), row.reads);
        EXPECT_EQ(Control("时钟1").timerPeriod, row.finalPeriod);
    }
}

}  // namespace
}  // namespace plakaru::picture::testing
