// The batch command's input: its batch file, the choice of template, and the pictures' names.

#include "maker/batch_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plakaru::maker {
namespace {

TEST(BatchInputTest, BatchFileLinesAndTheFirstProblemWithItsLineNumber) {
    struct Row {
        std::string content;
        std::string problem;       // empty when the file is good
        std::vector<int> numbers;  // of the lines read
        std::vector<std::array<std::string, 4>> fields;
    };
    const std::vector<Row> rows = {
        {"一\t二\t三\t四\n", "", {1}, {{"一", "二", "三", "四"}}},
        {"\xEF\xBB\xBFname\r\n\r\nb\t\tc", "", {1, 3}, {{"name", "", "", ""}, {"b", "", "c", ""}}},
        {"a\t\t\t\n", "", {1}, {{"a", "", "", ""}}},
        {"ok\n1\t2\t3\t4\t5\n", "line 2 has more than four fields", {}, {}},
        {"ok\nna\xEFve\n", "line 2 is not UTF-8 text", {}, {}},
        {"\xC0\xAF\n", "line 1 is not UTF-8 text", {}, {}},  // an overlong "/"
        {"bell\x07\n", "line 1 holds a control character", {}, {}},
        {"\n\r\n", "the batch file has no lines", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        const auto parsed = ParseBatchFile(row.content);
        if (!row.problem.empty()) {
            ASSERT_TRUE(std::holds_alternative<InputError>(parsed));
            EXPECT_EQ(std::get<InputError>(parsed).message, row.problem);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::vector<BatchLine>>(parsed))
            << std::get<InputError>(parsed).message;
        const auto& lines = std::get<std::vector<BatchLine>>(parsed);
        ASSERT_EQ(lines.size(), row.numbers.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].number, row.numbers[i]);
            EXPECT_EQ(lines[i].fields, row.fields[i]);
        }
    }
}

TEST(BatchInputTest, ATemplateIsChosenByNumberOrTitleAndAllOnlyForABatch) {
    const std::vector<std::string> titles = {"白卡举牌", "红板举牌", "3"};
    struct Row {
        std::string choice;
        bool allowAll;
        std::vector<std::size_t> chosen;
    };
    const std::vector<Row> rows = {
        {"1", false, {0}},   {"3", false, {2}},        {"4", false, {}},
        {"0", false, {}},    {"红板举牌", false, {1}}, {"【红板举牌】", false, {1}},
        {"红板", false, {}}, {"all", true, {0, 1, 2}}, {"all", false, {}},
        {" 1", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice);
        EXPECT_EQ(ResolveTemplates(row.choice, titles, row.allowAll), row.chosen);
    }
}

TEST(BatchInputTest, APictureNameShowsItsLineAndATitleThatStaysInTheFolder) {
    EXPECT_EQ(BatchPictureStem(7, 20, "白卡举牌"), "0007-白卡举牌");
    EXPECT_EQ(BatchPictureStem(7, 12345, "a"), "00007-a");
    EXPECT_EQ(BatchPictureStem(3, 9, "../up/\\x"), "0003-_.._up__x");
    EXPECT_EQ(FileNamePart(".hidden"), "_.hidden");
    EXPECT_EQ(FileNamePart(""), "_");
}

TEST(BatchInputTest, CommandLinesThatMakeNoSenseAreRefused) {
    struct Row {
        std::vector<std::string> arguments;
        std::string problem;           // empty when accepted
        CommandOptions accepted = {};  // what an accepted line gives
    };
    const std::vector<Row> rows = {
        {{"--list"}, "", {.list = true}},
        {{"--template", "1", "--line2", "乙", "-o", "-"},
         "",
         {.templateChoice = "1", .lines = {"", "乙", "", ""}, .output = "-"}},
        {{"--template=all", "--batch", "f", "--out", "d", "--jobs", "8", "--force"},
         "",
         {.templateChoice = "all", .batchFile = "f", .outFolder = "d", .jobs = 8, .force = true}},
        {{"--template", "2", "--batch", "f", "--out", "d"},
         "",
         {.templateChoice = "2", .batchFile = "f", .outFolder = "d", .jobs = kDefaultJobs}},
        {{"--template", "1", "--bogus"}, "unknown option --bogus"},
        {{"--template"}, "option --template needs a value"},
        {{"--list", "--template", "1"}, "--list takes no other option"},
        {{"--template", "1", "--batch", "f"}, "--batch needs --out DIR"},
        {{"--template", "1", "--jobs", "2"}, "--out, --jobs and --force go with --batch"},
        {{"--template", "1", "--batch", "f", "--out", "d", "--jobs", "17"},
         "--jobs wants a number from 1 to 16"},
        {{"--template", "1", "--line1", "\xFF"}, "--line1 is not UTF-8 text"},
        {{"--template", "1", "--batch", "f", "--out", "d", "--line1", "x"},
         "--batch takes its lines from the file, not from --line1..4"},
        {{"--force=yes"}, "option --force takes no value"},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const auto& argument : row.arguments) joined += argument + " ";
        SCOPED_TRACE(joined);
        const auto parsed = ParseCommandLine(row.arguments);
        if (row.problem.empty()) {
            ASSERT_TRUE(std::holds_alternative<CommandOptions>(parsed))
                << std::get<InputError>(parsed).message;
            EXPECT_TRUE(std::get<CommandOptions>(parsed) == row.accepted);
        } else {
            ASSERT_TRUE(std::holds_alternative<InputError>(parsed));
            EXPECT_EQ(std::get<InputError>(parsed).message, row.problem);
        }
    }
}

}  // namespace
}  // namespace plakaru::maker
