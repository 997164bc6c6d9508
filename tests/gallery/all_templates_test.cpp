// "所有模板…" on fake hidden pages and a simulated clock: every template made at once with its
// failures in place, a chosen thumbnail shown in the main window as if made there (and not
// replaced when the template's page has loaded), cancel and close.

#include "gallery/all_templates.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/layouts.h"
#include "fakes/fake_hidden_browsers.h"
#include "picture/generate.h"
#include "picture/preview.h"
#include "picture/saving.h"
#include "picture/template_choice.h"
#include "picture_fixture.h"
#include "text/system_texts.h"

namespace plakaru::gallery {
namespace {

using namespace std::chrono_literals;
using fakes::FakeHiddenBrowsers;
using platform::EventKind;

const std::vector<std::string> kLines = {"one", "two", "three", "four"};
const std::string kPages[] = {"http://generator.test/a.html", "http://generator.test/b.html",
                              "http://generator.test/c.html"};
const std::string kTitles[] = {
    "\xA1\xBE"
    "a\xA1\xBF",
    "\xA1\xBE"
    "b\xA1\xBF",
    "\xA1\xBE"
    "c\xA1\xBF"};

class AllTemplatesTest : public picture::testing::PictureTest {
protected:
    AllTemplatesTest() {
        web.timers = &timers;
        for (std::size_t i = 0; i < 4; ++i) Control("编辑框" + std::to_string(i + 1)).text = Text(kLines[i]);
        // The main window's events as the program binds them, with the gallery's share.
        app::Handlers handlers;
        handlers.generatePicture = [this] { picture::GeneratePicture(ctx); };
        handlers.readPreview = [this] { picture::ReadPreview(ctx); };
        handlers.previewTimerTick = [this] { picture::PreviewTimerTick(ctx); };
        handlers.onPageLoaded = [this] { picture::OnPageLoaded(ctx); };
        handlers.chooseTemplate = [this] { picture::ChooseTemplate(ctx); };
        handlers.savePicture = [this] { picture::SavePicture(ctx); };
        BindAllTemplates(handlers, gallery);
        app::MainWindowHandlers main;
        main.generatePicture = handlers.generatePicture;
        main.savePicture = handlers.savePicture;
        main.readPreview = handlers.readPreview;
        main.previewTimerTick = handlers.previewTimerTick;
        main.onPageLoaded = handlers.onPageLoaded;
        main.chooseTemplate = handlers.chooseTemplate;
        main.showAllTemplates = handlers.showAllTemplates;
        form.Window(kMainWindow).events = app::MainWindowEvents(main);
    }

    void AddTemplates() {
        for (std::size_t i = 0; i < 3; ++i) {
            AddTemplate(Text(kTitles[i]), Text(kPages[i]));
            web.Serve(ServedAt(kPages[i]), PictureOf(i));
        }
    }

    static std::string ServedAt(const std::string& page) {
        return "pics.test:80" + FakeHiddenBrowsers::PictureAddress(page, kLines)
                                    .substr(std::string("http://pics.test").size());
    }
    static Bytes PictureOf(std::size_t template_) {
        return Bytes("GIF89a picture of template " + std::to_string(template_));
    }

    void OpenAllTemplates() { Fire("图片框1", EventKind::AllTemplatesChosen); }
    fakes::FakeControl& Grid() { return form.Control(app::kGalleryWindow, app::kGalleryGrid); }
    Text Progress() { return form.Control(app::kGalleryWindow, app::kGalleryProgress).text; }
    Text CancelCaption() { return form.Control(app::kGalleryWindow, app::kGalleryCancel).text; }
    void ChooseThumbnail(int index) {
        Grid().selectedIndex = index;
        form.Fire(app::kGalleryWindow, app::kGalleryGrid, EventKind::ItemActivated);
    }
    // The main browser finishes loading the page it was sent to, and the polling runs.
    void MainPageLoads(const std::string& address) {
        Control("超文本浏览框1").address = Text(address);
        Fire("超文本浏览框1", EventKind::PageLoaded);
        TickIfPolling();
    }

    fakes::FakeTimers timers;
    FakeHiddenBrowsers browsers{timers};
    AllTemplates gallery{
        ctx, {browsers, timers, web}, {.pages = 2, .bound = 15s, .poll = 100ms}};
};

TEST_F(AllTemplatesTest, MakesEveryTemplateWithEachFailureShownInItsPlace) {
    AddTemplates();
    browsers.BehaviourOf(kPages[1]).missingField = "Id==text3";
    OpenAllTemplates();

    ASSERT_TRUE(form.WindowExists(app::kGalleryWindow));
    EXPECT_EQ(Grid().items, (std::vector<Text>{Text(kTitles[0]), Text(kTitles[1]), Text(kTitles[2])}));
    EXPECT_EQ(Progress(), Text(texts::kGalleryMaking) + "0/3");
    EXPECT_EQ(Grid().thumbnails[0].note, Text(texts::kGalleryWaiting));

    timers.RunUntilIdle();
    EXPECT_EQ(browsers.mostLive, 2);
    EXPECT_EQ(Grid().thumbnails[0].picture, PictureOf(0));
    EXPECT_EQ(Grid().thumbnails[0].note, Text());
    EXPECT_EQ(Grid().thumbnails[1].picture, Bytes());
    EXPECT_EQ(Grid().thumbnails[1].note, Text(texts::kFailureNoField));
    EXPECT_EQ(Grid().thumbnails[2].picture, PictureOf(2));
    EXPECT_EQ(Progress(), Text(texts::kGalleryDone) + "2/3" + texts::kGalleryFailed + "1");
    EXPECT_EQ(CancelCaption(), Text(texts::kGalleryClose));
}

// A screen reader hears each thumbnail as its title and how its making stands, the first one
// as soon as the window opens: the focus enters the grid on it.
TEST_F(AllTemplatesTest, EachThumbnailIsNamedByItsTitleAndItsState) {
    AddTemplates();
    browsers.BehaviourOf(kPages[1]).missingField = "Id==text3";
    OpenAllTemplates();
    EXPECT_TRUE(Grid().focused);
    EXPECT_EQ(Grid().selectedIndex, 0);
    const auto named = [](std::size_t entry, const Text& state) {
        return Text(kTitles[entry]) + texts::kSpokenSeparator + state;
    };
    // A made picture leaves, dragged out, as a file under its template's title.
    const auto file = [](std::size_t entry) { return Text(kTitles[entry]) + Text(".gif"); };
    const struct Row {
        const char* when;
        std::vector<Text> names;
        std::vector<Text> fileNames;
    } rows[] = {
        {"while making",
         {named(0, texts::kSpokenMaking), named(1, texts::kSpokenMaking), named(2, texts::kSpokenMaking)},
         {{}, {}, {}}},
        {"when done",
         {named(0, texts::kSpokenDone), named(1, texts::kFailureNoField), named(2, texts::kSpokenDone)},
         {file(0), {}, file(2)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        std::vector<Text> names;
        std::vector<Text> fileNames;
        for (const auto& thumbnail : Grid().thumbnails) {
            names.push_back(thumbnail.name);
            fileNames.push_back(thumbnail.fileName);
        }
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(fileNames, row.fileNames);
        timers.RunUntilIdle();
    }
}

TEST_F(AllTemplatesTest, AChosenThumbnailIsShownAndSavedAsIfMadeInTheMainWindow) {
    AddTemplates();
    OpenAllTemplates();
    timers.RunUntilIdle();
    form.log.clear();

    ChooseThumbnail(2);
    EXPECT_EQ(Control("组合框1").selectedIndex, 3);
    EXPECT_EQ(Control("编辑框_地址").text, Text(kPages[2]));
    EXPECT_EQ(Count("Navigate MainWindow/超文本浏览框1 " + kPages[2]), 1);
    EXPECT_EQ(Control("图片框1").picture, PictureOf(2));
    EXPECT_EQ(Control("标签15").text, Text(texts::kStatusRead));

    // The template's page loads in the main browser: its own sample is not read over the
    // chosen picture, and the polling stops. The load the choice cut short reports first, with
    // the new address already shown: both loads leave the picture.
    MainPageLoads(kPages[2]);
    MainPageLoads(kPages[2]);
    EXPECT_EQ(Count("Page GetImageSrc previewimg"), 0);
    EXPECT_EQ(form.TimerPeriod({kMainWindow, "时钟1"}), 0);
    EXPECT_EQ(Control("图片框1").picture, PictureOf(2));

    fakes.files.folder = "/opt/plakaru";
    Fire("按钮3", EventKind::Clicked);
    EXPECT_EQ(fakes.files.files,
              (std::map<std::string, Bytes>{{"/opt/plakaru/" + kTitles[2] + ".gif", PictureOf(2)}}));
}

TEST_F(AllTemplatesTest, AfterAChoiceOfTheUsersOwnThePageLoadReadsAsBefore) {
    AddTemplates();
    OpenAllTemplates();
    timers.RunUntilIdle();
    page.imageSrc = "http://generator.test/sample.gif";
    // What the user does of their own before the chosen template's page loads: choose in the
    // combo box, make (生成) or read (按钮5). Each comes after the chosen picture, so it wins.
    const struct {
        const char* name;
        std::function<void()> act;
        int loaded;  // the combo item whose page then loads
    } cases[] = {
        {"another template", [this] { form.Choose(kMainWindow, "组合框1", 1); }, 1},
        {"the same template again", [this] { form.Choose(kMainWindow, "组合框1", 3); }, 3},
        {"a make of the user's own", [this] { Fire("按钮1", EventKind::Clicked); }, 3},
        {"a read of the user's own", [this] { Fire("按钮5", EventKind::Clicked); }, 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ChooseThumbnail(2);
        row.act();
        form.log.clear();
        MainPageLoads(kPages[static_cast<std::size_t>(row.loaded) - 1]);
        EXPECT_EQ(Count("Page GetImageSrc previewimg"), 1);
    }
}

// A thumbnail chosen while a make or read of the main window still runs (its 2 s wait, its
// download) comes later than that make or read: the earlier one, reading the page the choice
// has just sent the browser to, does not replace the chosen picture, and 保存 writes the chosen
// picture under its own title.
TEST_F(AllTemplatesTest, AThumbnailChosenDuringAMakeOrReadWins) {
    AddTemplates();
    OpenAllTemplates();
    timers.RunUntilIdle();
    page.imageSrc = "http://generator.test/sample.gif";
    web.Serve("generator.test:80/sample.gif", Bytes(std::string("GIF89a the page's own sample")));
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"during the make's wait",
         [this] {
             fakes.events.Post([this] { ChooseThumbnail(2); });
             Fire("按钮1", EventKind::Clicked);
         }},
        {"during the read's download",
         [this] {
             web.onRead = [this] {
                 web.onRead = nullptr;
                 ChooseThumbnail(2);
             };
             Fire("按钮5", EventKind::Clicked);
         }},
        {"during the polling's read",
         [this] {
             form.Choose(kMainWindow, "组合框1", 1);
             web.onRead = [this] {
                 web.onRead = nullptr;
                 ChooseThumbnail(2);
             };
             MainPageLoads(kPages[0]);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fakes.files.files.clear();
        row.act();
        EXPECT_EQ(Control("图片框1").picture, PictureOf(2));
        EXPECT_EQ(Control("标签15").text, Text(texts::kStatusRead));
        Fire("按钮3", EventKind::Clicked);
        EXPECT_EQ(fakes.files.files,
                  (std::map<std::string, Bytes>{{"/opt/plakaru/" + kTitles[2] + ".gif", PictureOf(2)}}));
    }
}

TEST_F(AllTemplatesTest, ThumbnailsWithoutAPictureChooseNothing) {
    AddTemplates();
    browsers.BehaviourOf(kPages[1]).loads = false;
    OpenAllTemplates();
    auto expectNothingChosen = [this](int index) {
        form.log.clear();
        const int before = Control("组合框1").selectedIndex;
        ChooseThumbnail(index);
        EXPECT_EQ(Control("组合框1").selectedIndex, before);
        EXPECT_EQ(Control("图片框1").picture, kDesignPicture);
        EXPECT_EQ(Count("Navigate MainWindow/超文本浏览框1 " + kPages[index < 0 || index > 2 ? 0 : index]),
                  0);
    };
    timers.RunFor(1ms);  // two pages at most: the third template waits for one
    {
        SCOPED_TRACE("still being made");
        expectNothingChosen(2);
    }
    timers.RunUntilIdle();
    const struct {
        const char* name;
        int index;
    } cases[] = {{"failed", 1}, {"no such entry", 7}, {"none current", -1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        expectNothingChosen(row.index);
    }
}

TEST_F(AllTemplatesTest, CancelOrClosingStopsEveryPageAndNoResultFollows) {
    // Stopped while the pages load, and while their pictures are still downloading: the
    // downloads under way end with the cancel.
    const struct {
        const char* name;
        bool byButton;
        std::chrono::milliseconds runFor;
        int downloading;
    } rows[] = {{"cancel button, pages loading", true, 30ms, 0},
                {"window closed, pages loading", false, 30ms, 0},
                {"cancel button, pictures downloading", true, 1s, 2},
                {"window closed, pictures downloading", false, 1s, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form.DestroyWindow(app::kGalleryWindow);
        if (form.RowCount({kMainWindow, "超级列表框1"}) == 0) AddTemplates();
        web.downloadsCancelled.clear();
        for (const std::string& page : kPages)
            web.heldDownloads.insert(FakeHiddenBrowsers::PictureAddress(page, kLines));
        OpenAllTemplates();
        timers.RunFor(row.runFor);
        ASSERT_GT(browsers.live, 0);
        ASSERT_EQ(web.liveDownloads, row.downloading);
        const std::size_t logged = form.log.size();

        if (row.byButton) {
            form.Fire(app::kGalleryWindow, app::kGalleryCancel, EventKind::Clicked);
            EXPECT_EQ(Progress(), Text(texts::kGalleryCancelled) + "0/3");
            EXPECT_EQ(CancelCaption(), Text(texts::kGalleryClose));
        } else {
            form.DestroyWindow(app::kGalleryWindow);
        }
        EXPECT_EQ(browsers.live, 0);
        EXPECT_EQ(web.liveDownloads, 0);
        EXPECT_EQ(web.downloadsCancelled.size(), static_cast<std::size_t>(row.downloading));
        const std::size_t afterCancel = form.log.size();
        EXPECT_EQ(web.FinishDownloads(), 0U);
        timers.RunUntilIdle();
        EXPECT_EQ(form.log.size(), afterCancel);
        EXPECT_GT(afterCancel, logged);
    }
    // Once stopped, the button closes the window.
    web.heldDownloads.clear();
    form.DestroyWindow(app::kGalleryWindow);
    OpenAllTemplates();
    timers.RunUntilIdle();
    form.Fire(app::kGalleryWindow, app::kGalleryCancel, EventKind::Clicked);
    EXPECT_FALSE(form.WindowExists(app::kGalleryWindow));
}

TEST_F(AllTemplatesTest, WithoutACatalogueItSaysSoAndOpensNothing) {
    OpenAllTemplates();
    EXPECT_FALSE(form.WindowExists(app::kGalleryWindow));
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text, Text(texts::kGalleryNoTemplates));
    EXPECT_EQ(browsers.made, 0);
}

TEST_F(AllTemplatesTest, OpeningAgainWhileOpenBringsTheWindowForwardWithoutMakingAgain) {
    AddTemplates();
    OpenAllTemplates();
    timers.RunUntilIdle();
    const int opens = browsers.opens;
    form.Window(app::kGalleryWindow).visible = false;
    OpenAllTemplates();
    EXPECT_TRUE(form.Window(app::kGalleryWindow).visible);
    timers.RunUntilIdle();
    EXPECT_EQ(browsers.opens, opens);
}

}  // namespace
}  // namespace plakaru::gallery
