// The maker with fake hidden pages on a simulated clock: many jobs on few pages, failures that
// stay with their job, the time bound, cancel and renderer deaths.

#include "maker/maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_hidden_browsers.h"
#include "fakes/fake_platform.h"

namespace plakaru::maker {
namespace {

using namespace std::chrono_literals;
using fakes::FakeHiddenBrowsers;

const std::string kPageA = "http://site.test/t/a.html";
const std::string kPageB = "http://site.test/t/b.html";

// What the site answers at the address of a job's picture.
enum class Served {
    Picture,
    Nothing,
    NotFound,    // 404, with picture-like bytes: the status alone must fail it
    HtmlPage,    // 200 with a page, as a proxy or a login wall answers
    ServerError  // 500 with picture-like bytes
};

class MakerTest : public ::testing::Test {
protected:
    MakerTest() { web.timers = &timers; }

    // Serves the picture each fake page points at for these lines, and queues the job.
    std::size_t Add(Maker& maker, const std::string& page, const std::vector<std::string>& lines,
                    Served served = Served::Picture) {
        // The address depends on the page and the lines alone. Two jobs with the same page and
        // lines would therefore share one picture, and a later Add could change what the earlier
        // one is served.
        const std::string picture = FakeHiddenBrowsers::PictureAddress(page, lines);
        const std::string origin = "http://pics.test";
        const std::string at = "pics.test:80" + picture.substr(origin.size());
        switch (served) {
            case Served::Picture:
                web.Serve(at, Bytes(PictureOf(page, lines)));
                break;
            case Served::Nothing:
                break;
            case Served::NotFound:
                web.Serve(at, Bytes(PictureOf(page, lines)), 404);
                break;
            case Served::HtmlPage:
                web.Serve(at, Bytes(std::string("<!DOCTYPE html><html><body>Proxy login</body></html>")));
                break;
            case Served::ServerError:
                web.Serve(at, Bytes(PictureOf(page, lines)), 500);
                break;
        }
        Job job{Text(page), {}};
        // Exactly four entries are read without a bounds check, so callers must pass four lines
        // and write the unused ones as empty strings.
        for (std::size_t i = 0; i < 4; ++i) job.lines[i] = Text(lines[i]);
        return maker.Add(std::move(job));
    }

    // Begins with the GIF signature and then names the page and lines, so each job's bytes tell
    // whose they are. For kPageA with a1, x, y, z it ends in "a.html a1 x y z"; an empty line
    // still adds its blank.
    static std::string PictureOf(const std::string& page, const std::vector<std::string>& lines) {
        std::string picture = "GIF89a picture of " + page;
        for (const std::string& line : lines) picture += " " + line;
        return picture;
    }

    // A maker whose results are kept here; with `cancelOnResult` it cancels on hearing the first.
    std::unique_ptr<Maker> MakeMaker(int pages, bool cancelOnResult = false) {
        auto maker = std::make_unique<Maker>(
            Services{browsers, timers, web},
            Settings{.pages = pages, .bound = 15s, .poll = 100ms, .watchedPoll = 1s},
            [this, cancelOnResult](const Result& result) {
                results.push_back(result);
                endTimes.push_back(timers.Now());
                if (cancelOnResult) current->Cancel();
            },
            [this] { ++finished; });
        current = maker.get();
        return maker;
    }

    // Where the job's picture is downloaded from.
    static std::string PictureAt(const std::string& page, const std::vector<std::string>& lines) {
        return FakeHiddenBrowsers::PictureAddress(page, lines);
    }

    // Must stay declared before browsers, which is constructed with a reference to it.
    fakes::FakeTimers timers;
    FakeHiddenBrowsers browsers{timers};
    fakes::FakeWeb web;
    std::vector<Result> results;
    std::vector<std::chrono::milliseconds> endTimes;
    int finished = 0;
    Maker* current = nullptr;
};

TEST_F(MakerTest, MoreJobsThanPagesEndOutOfOrderEachWithItsOwnPicture) {
    browsers.BehaviourOf(kPageA).previewTime = 900ms;  // a slow template
    browsers.BehaviourOf(kPageB).previewTime = 20ms;
    auto maker = MakeMaker(2);
    const std::vector<std::vector<std::string>> lines = {{"a1", "x", "y", "z"},
                                                         {"b1", "", "", ""},
                                                         {"b2", "q", "", ""},
                                                         {"b3", "", "", "w"},
                                                         {"a2", "", "", ""}};
    // Job 0 holds one page for 900 ms while the other page gets through jobs 1, 2 and 3 at 20 ms
    // each and then takes job 4. That one is slow too and started later, so it ends after job 0.
    const std::vector<std::string> pages = {kPageA, kPageB, kPageB, kPageB, kPageA};
    for (std::size_t i = 0; i < lines.size(); ++i) Add(*maker, pages[i], lines[i]);

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 5U);
    EXPECT_EQ(finished, 1);
    std::vector<std::size_t> order;
    for (const Result& result : results) {
        order.push_back(result.job);
        ASSERT_TRUE(result.Made()) << Describe(result);
        // Results arrive in the order of ending, so the inputs are looked up by job number and not
        // by position. A picture that slipped from one page's job to another's would differ here.
        EXPECT_EQ(std::string(result.picture.view()), PictureOf(pages[result.job], lines[result.job]));
    }
    // The slow first job ends after the three quick ones that followed it on the other page.
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 3, 0, 4}));
    EXPECT_EQ(browsers.mostLive, 2);
    EXPECT_EQ(browsers.made, 2);  // pages are reused from job to job
    EXPECT_EQ(maker->Ended(), 5U);
    EXPECT_EQ(browsers.live, 0);  // with no work left, no page (and no renderer) stays

    // A job added afterwards gets a page of its own again.
    Add(*maker, kPageB, {"b4", "", "", ""});
    timers.RunUntilIdle();
    ASSERT_EQ(results.size(), 6U);
    EXPECT_TRUE(results.back().Made()) << Describe(results.back());
    EXPECT_EQ(browsers.live, 0);
}

TEST_F(MakerTest, APageThatMadeAPictureIsFilledAgainForTheNextJobOnItsTemplate) {
    struct Row {
        const char* name;
        std::vector<std::string> pages;
        std::vector<std::string> firstLines;  // each job's first line; the others stay empty
        std::vector<Served> served;
        int opens;  // page loads on the one hidden page
    };
    const std::vector<Row> rows = {
        {"one template, other lines", {kPageA, kPageA, kPageA}, {"a1", "a2", "a3"}, {}, 1},
        {"the same lines again load the page again", {kPageA, kPageA}, {"a1", "a1"}, {}, 2},
        {"another template loads its page", {kPageA, kPageB, kPageA}, {"a1", "b1", "a2"}, {}, 3},
        {"after a failed job the page is loaded again",
         {kPageA, kPageA, kPageA},
         {"a1", "a2", "a3"},
         {Served::Picture, Served::NotFound, Served::Picture},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        results.clear();
        browsers.opens = 0;
        web.pages.clear();
        auto maker = MakeMaker(1);
        for (std::size_t i = 0; i < row.pages.size(); ++i) {
            const Served served = row.served.empty() ? Served::Picture : row.served[i];
            Add(*maker, row.pages[i], {row.firstLines[i], "", "", ""}, served);
        }

        timers.RunUntilIdle();

        ASSERT_EQ(results.size(), row.pages.size());
        for (const Result& result : results) {
            const bool shouldMake = row.served.empty() || row.served[result.job] == Served::Picture;
            ASSERT_EQ(result.Made(), shouldMake) << Describe(result);
            if (!shouldMake) continue;
            EXPECT_EQ(std::string(result.picture.view()),
                      PictureOf(row.pages[result.job], {row.firstLines[result.job], "", "", ""}));
        }
        EXPECT_EQ(browsers.opens, row.opens);
        EXPECT_EQ(browsers.clicked.size(), row.pages.size()) << "one click a job";
        browsers.clicked.clear();
    }
}

TEST_F(MakerTest, AFilledAgainPageWhosePreviewStaysGetsOneFreshLoadBeforeTheJobFails) {
    auto maker = MakeMaker(1);
    Add(*maker, kPageA, {"a1", "", "", ""});
    Add(*maker, kPageA, {"a2", "", "", ""});
    // Once the first picture is made, the page stops answering clicks with a new preview.
    while (results.empty() && timers.Now() < 10s) timers.RunFor(1ms);
    ASSERT_EQ(results.size(), 1U);
    ASSERT_TRUE(results[0].Made()) << Describe(results[0]);
    browsers.BehaviourOf(kPageA).showsPreview = false;

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[1].failure, Failure::NoPreview) << Describe(results[1]);
    EXPECT_EQ(browsers.opens, 2) << "the second job's page was loaded afresh once";
    EXPECT_GE(endTimes[1], 30s) << "a bound on the filled-again page, and one on the fresh load";
}

TEST_F(MakerTest, AFailingJobEndsWithItsReasonAndTheOthersAreMade) {
    // One way for the first job to go wrong. breakPage changes the behaviour of kPageA only,
    // served decides what the picture's address answers, and failure and detail are what the
    // result must carry.
    struct Row {
        const char* name;
        std::function<void(fakes::FakePageBehaviour&)> breakPage;
        Served served;
        Failure failure;
        std::string detail;
        std::chrono::milliseconds endsBy;  // simulated time
    };
    // A limit of 1s shows that the failure is noticed when it happens and not by waiting out the
    // bound. The two rows in which the page just stays silent are allowed 15100ms, the bound of 15
    // s plus one poll.
    const std::vector<Row> rows = {
        {"does not load", [](auto& page) { page.loads = false; }, Served::Picture, Failure::PageDidNotLoad,
         "", 1s},
        {"no third field", [](auto& page) { page.missingField = "Id==text3"; }, Served::Picture,
         Failure::NoField, "Id==text3", 1s},
        {"no make button", [](auto& page) { page.hasMakeButton = false; }, Served::Picture,
         Failure::NoMakeButton, "", 1s},
        {"never shows its preview", [](auto& page) { page.showsPreview = false; }, Served::Picture,
         Failure::NoPreview, "", 15100ms},
        {"picture not served", [](auto&) {}, Served::Nothing, Failure::DownloadFailed, "", 1s},
        {"picture answered 404", [](auto&) {}, Served::NotFound, Failure::DownloadFailed, "HTTP/1.1 404 Fake",
         1s},
        {"a page where the picture should be", [](auto&) {}, Served::HtmlPage, Failure::NotAPicture, "", 1s},
        {"picture answered 500", [](auto&) {}, Served::ServerError, Failure::DownloadFailed,
         "HTTP/1.1 500 Fake", 1s},
        {"stops answering", [](auto& page) { page.answers = false; }, Served::Picture,
         Failure::PageUnanswering, "", 15100ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        results.clear();
        endTimes.clear();
        browsers.behaviour.clear();
        // Every row's failing job has the same page and lines and so the same picture address.
        // Without this, the picture served for an earlier row would still be there in the row that
        // serves nothing, and that job would succeed.
        web.pages.clear();
        row.breakPage(browsers.BehaviourOf(kPageA));
        // The clock runs on from row to row, so times are measured from here.
        const auto start = timers.Now();
        // A new maker for each row numbers its jobs from 0 again, which is how the loop below
        // tells the failing job from the others.
        auto maker = MakeMaker(2);
        Add(*maker, kPageA, {"bad", "", "", ""}, row.served);
        // These use the other address, whose behaviour no row changes, so a failure among them
        // would have to come from the first job.
        for (const char* line : {"g1", "g2", "g3"}) Add(*maker, kPageB, {line, "", "", ""});

        timers.RunUntilIdle();

        ASSERT_EQ(results.size(), 4U);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const Result& result = results[i];
            if (result.job != 0) {
                EXPECT_TRUE(result.Made()) << Describe(result);
                continue;
            }
            EXPECT_EQ(result.failure, row.failure) << Describe(result);
            EXPECT_EQ(std::string(result.detail.view()), row.detail);
            // Holds even for the row where a download did succeed: the HTML that came back must
            // not be handed on as a picture.
            EXPECT_TRUE(result.picture.empty());
            EXPECT_LE(endTimes[i] - start, row.endsBy);
            // The upper limit alone would also pass if the maker gave up early, so here the full
            // bound must have gone by.
            if (row.failure == Failure::NoPreview) {
                EXPECT_GE(endTimes[i] - start, 15s);
            }
        }
    }
}

TEST_F(MakerTest, FourEmptyLinesTakeTheUnchangedPreviewOnceItHasSettled) {
    // The page already shows the picture of four empty lines, and the click changes nothing.
    browsers.BehaviourOf(kPageA).showsPreview = false;
    // The page behaves as in the row that ends with NoPreview after 15 s; only the lines differ.
    // With four empty ones the unchanged picture is the right one, and the job is made within 3 s.
    auto maker = MakeMaker(1);
    Add(*maker, kPageA, {"", "", "", ""});

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 1U);
    EXPECT_TRUE(results[0].Made()) << Describe(results[0]);
    EXPECT_EQ(std::string(results[0].picture.view()), PictureOf(kPageA, {"", "", "", ""}));
    EXPECT_GE(endTimes[0], 2s);
    EXPECT_LT(endTimes[0], 3s);
}

TEST_F(MakerTest, TheNewPreviewAddressIsTakenOnThePagesWordAndLookedForOnlyWhenThePageCannotWatch) {
    // The page needs 4.5 s to point its preview at the new address. A page that watches tells of
    // the change, and the maker reads the preview once more then, besides a slow look each
    // second; one that cannot watch (an old engine) is looked at every 100 ms. Either way the
    // picture is downloaded as soon as its address shows, though it never loads in the page.
    const struct {
        const char* name;
        bool watches;
        int fewestReads;
        int mostReads;
    } rows[] = {
        {"the page watches its preview", true, 1, 7},
        {"the page cannot watch", false, 40, 55},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        results.clear();
        endTimes.clear();
        browsers.behaviour.clear();
        browsers.clicked.clear();
        fakes::FakePageBehaviour& page = browsers.BehaviourOf(kPageA);
        page.previewTime = 4500ms;
        page.watches = row.watches;
        auto maker = MakeMaker(1);
        Add(*maker, kPageA, {"slow", "", "", ""});
        const auto start = timers.Now();
        const int readsBefore = browsers.reads;

        timers.RunUntilIdle();

        ASSERT_EQ(results.size(), 1U);
        EXPECT_TRUE(results[0].Made()) << Describe(results[0]);
        EXPECT_EQ(results[0].pictureAddress, Text(PictureAt(kPageA, {"slow", "", "", ""})));
        const int reads = browsers.reads - readsBefore;
        EXPECT_GE(reads, row.fewestReads);
        EXPECT_LE(reads, row.mostReads);
        // Load, the watch, four lines and the click take some tens of ms; then 4.5 s to the new
        // address, and it is taken within a few ms of it (simulated time), not at the next slow look.
        EXPECT_LE(endTimes[0] - start, 4500ms + 120ms);
    }
}

TEST_F(MakerTest, CancelStopsEveryPageAndNoResultFollows) {
    // Cancelled while the pages load, and while every page's picture is still downloading.
    const struct {
        const char* name;
        std::chrono::milliseconds runFor;
        bool downloading;
    } rows[] = {{"pages loading", 30ms, false}, {"pictures downloading", 1s, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        results.clear();
        finished = 0;
        web.downloadsCancelled.clear();
        web.mostLiveDownloads = 0;
        // The fake counts pages over the whole test, so the second row needs the count from before
        // its own maker.
        const int made = browsers.made;
        auto maker = MakeMaker(3);
        std::vector<std::string> pictures;
        for (const char* line : {"c1", "c2", "c3", "c4", "c5"}) {
            // The row's name as the first line gives the two rows different picture addresses, so
            // what the first row held or cancelled cannot be mistaken for the second's.
            Add(*maker, kPageA, {row.name, line, "", ""});
            pictures.push_back(PictureAt(kPageA, {row.name, line, "", ""}));
            web.heldDownloads.insert(pictures.back());
        }
        timers.RunFor(row.runFor);
        // Three of the five jobs have a page and two still wait. These are assertions because the
        // checks after the cancel mean nothing unless it comes at this moment.
        ASSERT_EQ(browsers.live, 3);
        ASSERT_TRUE(results.empty());
        // Each page's download is under way beside the others, none waiting on another.
        ASSERT_EQ(web.liveDownloads, row.downloading ? 3 : 0);
        ASSERT_EQ(web.mostLiveDownloads, row.downloading ? 3 : 0);

        maker->Cancel();

        EXPECT_EQ(browsers.live, 0);
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(maker->Cancelled());
        // The downloads under way ended with the cancel: none is left to report.
        EXPECT_EQ(web.liveDownloads, 0);
        // Just the first three pictures, in the order the jobs were added; jobs 4 and 5 had not
        // started a download that could be cancelled.
        EXPECT_EQ(web.downloadsCancelled,
                  row.downloading ? std::vector<std::string>(pictures.begin(), pictures.begin() + 3)
                                  : std::vector<std::string>());
        // Running the clock dry after the cancel must open nothing more, make no fourth page and
        // not report the finish a second time.
        const int opens = browsers.opens;
        EXPECT_EQ(web.FinishDownloads(), 0U);
        timers.RunUntilIdle();
        EXPECT_TRUE(results.empty());
        EXPECT_EQ(browsers.opens, opens);
        EXPECT_EQ(browsers.made - made, 3);
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(MakerTest, CancelFromAResultEndsTheRest) {
    auto maker = MakeMaker(2, true);
    // The second picture is still downloading when the first one's result cancels.
    const std::string held = PictureAt(kPageB, {"d2", "", "", ""});
    // d1 and d2 take the two pages and d3 waits. Holding d2's download makes d1 the first result
    // for certain, so the cancel meets one job in progress and one not yet begun.
    web.heldDownloads.insert(held);
    Add(*maker, kPageA, {"d1", "", "", ""});
    Add(*maker, kPageB, {"d2", "", "", ""});
    Add(*maker, kPageA, {"d3", "", "", ""});

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].job, 0U);
    EXPECT_TRUE(results[0].Made()) << Describe(results[0]);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(browsers.live, 0);
    EXPECT_EQ(web.mostLiveDownloads, 2);  // both pictures were downloading at once
    EXPECT_EQ(web.downloadsCancelled, std::vector<std::string>{held});
    EXPECT_EQ(web.liveDownloads, 0);
    EXPECT_EQ(web.FinishDownloads(), 0U);
    EXPECT_EQ(results.size(), 1U);
}

TEST_F(MakerTest, ARendererDeathMidJobReplacesThePageAndTheJobRunsAgain) {
    browsers.BehaviourOf(kPageA).rendererDeathsAfterClick = 1;
    auto maker = MakeMaker(1);
    Add(*maker, kPageA, {"r1", "", "", ""});
    Add(*maker, kPageA, {"r2", "", "", ""});

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 2U);
    for (const Result& result : results) EXPECT_TRUE(result.Made()) << Describe(result);
    EXPECT_EQ(std::string(results[0].picture.view()), PictureOf(kPageA, {"r1", "", "", ""}));
    EXPECT_EQ(browsers.made, 2);
    EXPECT_EQ(browsers.live, 0);
    // Three clicks for two jobs: r1 on the page that died, r1 again on its replacement, then r2 on
    // that same replacement. Hence also two pages made.
    EXPECT_EQ(browsers.clicked.size(), 3U);
}

TEST_F(MakerTest, ARendererThatDiesAgainEndsOnlyItsJob) {
    // Two deaths use up both the first run and the repeat of e1. With the page that e2 then needs,
    // that makes the three pages expected below.
    browsers.BehaviourOf(kPageA).rendererDeathsAfterClick = 2;
    auto maker = MakeMaker(1);
    Add(*maker, kPageA, {"e1", "", "", ""});
    Add(*maker, kPageB, {"e2", "", "", ""});

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0].failure, Failure::RendererGone);
    EXPECT_TRUE(results[1].Made()) << Describe(results[1]);
    EXPECT_EQ(browsers.made, 3);
}

TEST_F(MakerTest, NoPageAtAllFailsEveryJobAndFinishes) {
    // No hidden page can be had, so a job must end with NoPage instead of waiting for one that
    // never comes.
    browsers.refuse = true;
    auto maker = MakeMaker(2);
    for (const char* line : {"n1", "n2", "n3"}) Add(*maker, kPageA, {line, "", "", ""});

    timers.RunUntilIdle();

    ASSERT_EQ(results.size(), 3U);
    for (const Result& result : results) EXPECT_EQ(result.failure, Failure::NoPage);
    EXPECT_EQ(finished, 1);
}

TEST_F(MakerTest, ACancelHeardFromAJobThatEndsAtOnceStartsNoOtherJob) {
    browsers.refuse = true;
    // Three jobs could start together and each would fail at once. The first failure cancels while
    // the maker may still be handing out jobs, and that must stop it before a second result.
    auto maker = MakeMaker(3, true);
    for (const char* line : {"x1", "x2", "x3"}) Add(*maker, kPageA, {line, "", "", ""});

    timers.RunUntilIdle();

    EXPECT_EQ(results.size(), 1U);
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace plakaru::maker
