// The batch command's input: its batch file, the choice of template, and the pictures' names.

#include "maker/batch_input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "picture/file_name.h"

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
            EXPECT_EQ(InEnglish(std::get<InputError>(parsed).message), row.problem);
            // A fault of the file, not of the command line: no usage helps.
            EXPECT_FALSE(std::get<InputError>(parsed).usage);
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
    // The third title is itself a digit, so the choice "3" means index 2 whether it is read as a
    // number or as a title.
    const std::vector<std::string> titles = {"白卡举牌", "红板举牌", "3"};
    struct Row {
        std::string choice;
        bool allowAll;
        std::vector<std::size_t> chosen;
    };
    // Numbers count from 1 while results are indexes from 0, so "1" gives {0}, and both "0" and
    // "4" give nothing. A title must match whole, though the brackets 【】 around it may be present.
    // An empty result means the choice was refused, as for "all" when `allowAll` is false.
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

// A batch picture's name: its line, its title as every file system holds it, and a fingerprint
// of what it is made from. Names never depend on the file's length; two pictures of one run
// never share one; the same line and template always give the same name (resume), and a
// changed line gives another (it is made again).
TEST(BatchInputTest, APictureNameIsItsLineItsTitleAndWhatItIsMadeFrom) {
    // The title is given as raw bytes, two for each of its four characters, and the checks below
    // expect those same eight bytes inside the name.
    const Text white("\xB0\xD7\xBF\xA8\xBE\xD9\xC5\xC6");  // 白卡举牌
    const std::array<std::string, 4> fields = {"甲", "乙", "", ""};
    const std::string seven = BatchPictureStem(7, white, 0, fields).str();
    EXPECT_TRUE(seven.starts_with("0007-\xB0\xD7\xBF\xA8\xBE\xD9\xC5\xC6-")) << seven;
    // The 9 is the dash after the title plus eight fingerprint characters, so the whole stem here
    // is 5 + 8 + 9 = 22 bytes.
    EXPECT_EQ(seven.size(), std::string("0007-").size() + white.view().size() + 9);
    EXPECT_EQ(BatchPictureStem(7, white, 0, fields), BatchPictureStem(7, white, 0, fields));
    // Four digits is a minimum width: 7 is padded to 0007, but 12345 keeps all its digits.
    EXPECT_TRUE(BatchPictureStem(12345, white, 0, fields).str().starts_with("12345-"));
    // Slashes and backslashes become underscores and a leading dot gets one put before it, so a
    // title cannot point into another folder.
    EXPECT_TRUE(BatchPictureStem(3, Text("../up/\\x"), 0, fields).str().starts_with("0003-_.._up__x-"));

    // Pictures of one line that must not share a name.
    struct Row {
        const char* name;
        const char* title;
        // Tells apart two templates with equal titles; 0 is the first with that title and 1 the
        // second.
        int sameTitleIndex;
        std::array<std::string, 4> fields;
    };
    // The first three titles all end up as A_B, so the fingerprint alone has to separate them. The
    // last two rows and the unchanged fields join to the same text, 甲乙, so the fingerprint must
    // also depend on where one field ends and the next begins.
    const Row rows[] = {
        {"a title with a slash", "A/B", 0, fields},
        {"a title with a backslash", "A\\B", 0, fields},
        {"the title both become", "A_B", 0, fields},
        {"the same title, the catalogue's second", "A_B", 1, fields},
        {"letter case only", "a_b", 0, fields},
        {"a changed field", "A_B", 0, {"甲", "乙", "丙", ""}},
        {"a field moved", "A_B", 0, {"", "甲", "乙", ""}},
        {"a tab cannot join two fields", "A_B", 0, {"甲乙", "", "", ""}},
    };
    std::map<std::string, std::string> seen;  // lower-cased name, as a Windows folder compares them
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Text stem = BatchPictureStem(1, Text(row.title), row.sameTitleIndex, row.fields);
        // The extension is added before checking because the rules apply to the full file name,
        // not to the stem alone.
        EXPECT_TRUE(picture::FitsFileNaming(picture::FileNaming::Windows, stem + Text(".gif")));
        std::string folded = stem.str();
        // std::tolower is undefined for negative values other than EOF, and a plain char may be
        // signed, hence the cast to unsigned char first.
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // On a duplicate key, emplace leaves the map unchanged and returns the entry already
        // there, so the failure message can name the earlier row.
        const auto [earlier, added] = seen.emplace(folded, row.name);
        EXPECT_TRUE(added) << "the same name as: " << earlier->second;
    }
}

// The options an accepted command line gives: the defaults, with what `set` changes.
CommandOptions Accepted(const std::function<void(CommandOptions&)>& set) {
    // Starting from the defaults means a row states just what its arguments change, and the
    // comparison also covers the options it leaves out.
    CommandOptions options;
    set(options);
    return options;
}

TEST(BatchInputTest, CommandLinesThatMakeNoSenseAreRefused) {
    struct Row {
        std::vector<std::string> arguments;
        std::string problem;           // empty when accepted
        CommandOptions accepted = {};  // what an accepted line gives
        bool usage = true;             // a refusal the usage helps with
    };
    const std::vector<Row> rows = {
        {{"--list"}, "", Accepted([](CommandOptions& o) { o.list = true; })},
        {{"--template", "1", "--line2", "乙", "-o", "-"}, "", Accepted([](CommandOptions& o) {
             o.templateChoice = "1";
             o.lines = {"", "乙", "", ""};
             o.output = "-";
         })},
        {{"--template=all", "--batch", "f", "--out", "d", "--jobs", "8", "--force"},
         "",
         Accepted([](CommandOptions& o) {
             o.templateChoice = "all";
             o.batchFile = "f";
             o.outFolder = "d";
             o.jobs = 8;
             o.force = true;
         })},
        {{"--template", "2", "--batch", "f", "--out", "d"}, "", Accepted([](CommandOptions& o) {
             o.templateChoice = "2";
             o.batchFile = "f";
             o.outFolder = "d";
         })},
        {{"--template", "1", "--bogus"}, "unknown option --bogus"},
        {{"--template"}, "option --template needs a value"},
        {{"--list", "--template", "1"}, "--list takes no other option"},
        {{"--template", "1", "--batch", "f"}, "--batch needs --out DIR"},
        {{"--template", "1", "--jobs", "2"}, "--out, --jobs and --force go with --batch"},
        {{"--template", "1", "--batch", "f", "--out", "d", "--jobs", "17"},
         "--jobs wants a number from 1 to 16"},
        {{"--template", "1", "--line1", "\xFF"}, "--line1 is not UTF-8 text", {}, false},
        // The lines of one picture hold what a batch line may hold.
        {{"--template", "1", "--line2", "a\tb"}, "--line2 holds a control character", {}, false},
        {{"--template", "1", "--line4", "one\ntwo"}, "--line4 holds a control character", {}, false},
        // A second value would silently win over the first.
        {{"--template", "1", "--template", "2"}, "option --template is given twice"},
        {{"--template", "1", "--line1", "a", "--line1=b"}, "option --line1 is given twice"},
        {{"--template", "1", "-o", "a.jpg", "-o", "b.jpg"}, "option -o is given twice"},
        {{"--template", "1", "--batch", "f", "--out", "d", "--force", "--force"},
         "option --force is given twice"},
        {{"-h", "--help"}, "option --help is given twice"},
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
            EXPECT_EQ(InEnglish(std::get<InputError>(parsed).message), row.problem);
            EXPECT_EQ(std::get<InputError>(parsed).usage, row.usage);
        }
    }
}

}  // namespace
}  // namespace plakaru::maker
