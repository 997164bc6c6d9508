// The service's view of its site: the version record and the catalogue read now and at every
// interval with the program's rules, a failed read keeping the catalogue read before.

#include "serve/site_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_hidden_browsers.h"
#include "fakes/fake_platform.h"
#include "text/system_texts.h"

namespace plakaru::serve {
namespace {

using namespace std::chrono_literals;

const std::string kVersionPage = "site.test:80/qmzt/vornelk/vornelk.html";
const std::string kCataloguePage = "site.test:80/qmzt/vornelk/shuju.html";

std::string Record(std::string_view version) {
    std::string record;
    for (const auto& [marker, value] : {std::pair{texts::kMarkerVersion, version},
                                        {texts::kMarkerNotice, "N"},
                                        {texts::kMarkerChanges, "C"},
                                        {texts::kMarkerDownload, "D"}})
        record += std::string(marker) + std::string(value) + std::string(texts::kFieldEnd) + "\r\n";
    return record;
}

class SiteWatchTest : public ::testing::Test {
protected:
    void Serve(const std::string& record, const std::string& catalogue) {
        fakes.web.Serve(kVersionPage, Bytes(record));
        fakes.web.Serve(kCataloguePage, Bytes(catalogue));
    }

    fakes::FakePlatform fakes;
    fakes::FakeTimers timers;
    std::vector<SiteState> heard;
    SiteWatch watch{fakes.web, fakes.events,
                    timers,    Settings{"site.test", "http://site.test/"},
                    60s,       [this](const SiteState& state) { heard.push_back(state); }};
};

TEST_F(SiteWatchTest, ReadsNowAndAtEachIntervalAndKeepsTheLastGoodCatalogue) {
    Serve(Record("1.0"), "A---http://site.test/t/a.html----jpg\r\nB---http://site.test/t/b.html----gif");
    watch.ReadNow();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].problem.empty()) << heard[0].problem;
    EXPECT_FALSE(heard[0].expired);
    ASSERT_EQ(heard[0].catalogue.size(), 2u);
    EXPECT_EQ(heard[0].catalogue[1].address, Text("http://site.test/t/b.html"));
    EXPECT_EQ(heard[0].versionRecord, Record("1.0"));

    // The site gone at the next interval: the catalogue stays, the reason names the record.
    fakes.web.pages.clear();
    timers.RunFor(59s);
    EXPECT_EQ(heard.size(), 1u);
    timers.RunFor(1s);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[1].problem.find("version record"), std::string::npos) << heard[1].problem;
    EXPECT_EQ(heard[1].catalogue.size(), 2u);

    // The record readable again, the catalogue not: still the old one, and the reason says so.
    fakes.web.Serve(kVersionPage, Bytes(Record("1.0")));
    timers.RunFor(60s);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_NE(heard[2].problem.find("catalogue"), std::string::npos) << heard[2].problem;
    EXPECT_EQ(heard[2].catalogue.size(), 2u);

    // Both back, with a new record: healthy again, with that record.
    Serve(Record("1.0") + "more", "C---http://site.test/t/c.html----jpg");
    timers.RunFor(60s);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_TRUE(heard[3].problem.empty());
    ASSERT_EQ(heard[3].catalogue.size(), 1u);
    EXPECT_EQ(heard[3].versionRecord, Record("1.0") + "more");
}

TEST_F(SiteWatchTest, AnotherPublishedVersionIsExpiryWithTheProgramsMessage) {
    Serve(Record("2.0"), "A---http://site.test/t/a.html----jpg");
    watch.ReadNow();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].expired);
    EXPECT_NE(heard[0].problem.find("2.0"), std::string::npos);
    EXPECT_TRUE(heard[0].catalogue.empty()) << "an expired version reads no catalogue";
}

}  // namespace
}  // namespace plakaru::serve
