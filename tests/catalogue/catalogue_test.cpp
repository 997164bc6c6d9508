#include "catalogue/catalogue.h"

#include <algorithm>
#include <string>

#include "main_window_fixture.h"

namespace plakaru::catalogue {
namespace {

using testing::MainWindowFixture;

class LoadCatalogueTest : public MainWindowFixture {
protected:
    void ServeCatalogue(const std::string& page) { fakes.web.Serve(kCataloguePage, Bytes(page)); }

    const std::vector<std::vector<Text>>& Rows() { return Control("超级列表框1").rows; }
    const std::vector<Text>& Items() { return Control("组合框1").items; }
    Text Count() { return Control("标签_图片数量").text; }
};

struct LineRow {
    const char* line;
    const char* title;  // between the full-width brackets
    const char* address;
};

TEST_F(LoadCatalogueTest, EachLineBecomesTitleAndAddress) {
    const LineRow rows[] = {
        {"Title---ADDR----", "Title", "ADDR"},
        {"T---A----anything", "T", "A"},
        {"a line without hyphens", "", ""},
        {"---ADDR----", "", "ADDR"},
        {"T---ADDR", "T", ""},
        {"T---a---b----", "T", "a---b"},
        {"X----Y----", "X", "-Y"},
        {" T --- A ----", " T ", " A "},
        {"\xBA\xEC\xC5\xC6---http://h/t/2.html----", "\xBA\xEC\xC5\xC6", "http://h/t/2.html"},
        {"line one\nline two---A----", "line one\nline two", "A"},  // LF alone does not split
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        SetUp();  // a fresh window for every line
        ServeCatalogue(row.line);
        LoadCatalogue(ctx);
        ASSERT_EQ(Rows().size(), 1U);
        const Text title = Text("\xA1\xBE") + row.title + "\xA1\xBF";
        EXPECT_EQ(Rows()[0][0], Text("1"));
        EXPECT_EQ(Rows()[0][1], title);
        EXPECT_EQ(Rows()[0][2], Text(row.address));
        ASSERT_EQ(Items().size(), 2U);
        EXPECT_EQ(Items()[1], title);
        EXPECT_EQ(Count(), Text("1"));
    }
}

TEST_F(LoadCatalogueTest, WorkedExampleFillsListComboAndCount) {
    ServeCatalogue(
        "Sunny card---ADDR1----\r\nRed board---ADDR2----(some trailing text)\r\na line without separators");
    LoadCatalogue(ctx);

    const std::vector<std::vector<Text>> expected = {
        {"1", "\xA1\xBESunny card\xA1\xBF", "ADDR1"},
        {"2", "\xA1\xBERed board\xA1\xBF", "ADDR2"},
        {"3", "\xA1\xBE\xA1\xBF", ""},
    };
    EXPECT_EQ(Rows(), expected);
    const std::vector<Text> items = {"<placeholder>", expected[0][1], expected[1][1], expected[2][1]};
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(Count(), Text("3"));
    // One GET of the catalogue address, nothing else.
    ASSERT_EQ(fakes.web.requests.size(), 1U);
    EXPECT_EQ(fakes.web.requests[0].method, "GET");
    EXPECT_EQ(fakes.web.requests[0].path, "/qmzt/vornelk/shuju.html");
}

TEST_F(LoadCatalogueTest, EmptyLinesTakeTheirIdsButAFinalLineBreakAddsNoRow) {
    ServeCatalogue("A---a----\r\n\r\n\r\nB---b----\r\nC---c----\r\n");
    LoadCatalogue(ctx);
    ASSERT_EQ(Rows().size(), 5U);
    EXPECT_EQ(Rows()[1][1], Text("\xA1\xBE\xA1\xBF"));
    EXPECT_EQ(Rows()[1][2], Text());
    EXPECT_EQ(Rows()[3][0], Text("4"));
    EXPECT_EQ(Rows()[4][0], Text("5"));
    EXPECT_EQ(Items().size(), 6U);
    EXPECT_EQ(Count(), Text("5"));
}

TEST_F(LoadCatalogueTest, NoNetworkLoadsNothingAndShowsZero) {
    Control("标签_图片数量").text = "stale";
    LoadCatalogue(ctx);  // nothing is served: the request fails
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Items().size(), 1U);
    EXPECT_EQ(Count(), Text("0"));
    EXPECT_TRUE(fakes.messages.shown.empty());
}

TEST_F(LoadCatalogueTest, SecondLoadAppendsTheCatalogueAgain) {
    ServeCatalogue("A---a----\r\nB---b----\r\nC---c----");
    LoadCatalogue(ctx);
    LoadCatalogue(ctx);
    ASSERT_EQ(Rows().size(), 6U);
    for (std::size_t row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Rows()[row][0], Text(std::to_string(row % 3 + 1)));
        EXPECT_EQ(Items()[row + 1], Rows()[row][1]);  // row r stays with combo item r + 1
    }
    EXPECT_EQ(Count(), Text("6"));
}

TEST_F(LoadCatalogueTest, AZeroByteEndsThePage) {
    ServeCatalogue(std::string("A---a----\r\nB---b", 16) + std::string("\0----\r\nC---c----", 16));
    LoadCatalogue(ctx);
    ASSERT_EQ(Rows().size(), 2U);
    EXPECT_EQ(Rows()[1][1], Text("\xA1\xBE"
                                 "B\xA1\xBF"));
    EXPECT_EQ(Rows()[1][2], Text());
}

TEST_F(LoadCatalogueTest, MainWindowGoneDuringTheDownloadLeavesNothingToFill) {
    ServeCatalogue("A---a----\r\nB---b----");
    fakes.web.onRead = [this] { fakes.form.DestroyWindow(kMainWindow); };
    LoadCatalogue(ctx);  // every control answers as absent: no crash, nothing filled

    // The first row that cannot be appended ends the filling; the request's handles are closed.
    const auto& log = fakes.form.log;
    const auto tried = [&](std::string_view operation) {
        return std::ranges::count_if(log,
                                     [&](const std::string& entry) { return entry.starts_with(operation); });
    };
    EXPECT_EQ(tried("AppendRow"), 1);
    EXPECT_EQ(tried("SetCell") + tried("AddItem"), 0);
    EXPECT_EQ(fakes.web.OpenHandles(), 0U);
}

}  // namespace
}  // namespace plakaru::catalogue
