// plakaru-make end to end against the bundled demo site: a batch is byte for byte what the
// site paints for its lines, an interrupted batch resumes, as does one stopped by a full disk,
// bad input is refused with status 2 and nothing written, an expired version ends with status
// 3, and the messages follow the user's locale.

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "site_pictures.h"
#include "site_process.h"

namespace plakaru::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Variables set for the command (or unset, without a value), over the tester's own.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// An English locale, whatever the tester's own.
const Environment kEnglish = {{"LANG", "en_US.UTF-8"},
                              {"LC_ALL", std::nullopt},
                              {"LC_MESSAGES", std::nullopt},
                              {"LANGUAGE", std::nullopt}};

// The command on the site, started in `folder`; standard output and error go to files there.
// Its settings folder is folder/config, so no settings file of the tester's own is read.
class Command {
public:
    Command(const SiteProcess& site, const fs::path& folder, const std::vector<std::string>& arguments)
        : Command(site.hostAndPort(), folder, arguments) {}
    // With `compiledSite` (host:port) as the site the command is built with, `input` as its
    // standard input when given, and the locale and other variables of `environment`.
    Command(const std::string& compiledSite, const fs::path& folder,
            const std::vector<std::string>& arguments, const fs::path& input = {},
            const Environment& environment = kEnglish)
        : outPath_(folder / ".out"), errPath_(folder / ".err") {
        std::vector<std::string> argv = {PLAKARU_MAKE_AT, compiledSite};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string configHome = (folder / "config").string();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            if (!input.empty()) dup2(open(input.c_str(), O_RDONLY), STDIN_FILENO);
            std::vector<char*> raw;
            for (auto& argument : argv) raw.push_back(argument.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            _exit(127);
        }
    }
    ~Command() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void Interrupt() const { kill(pid_, SIGINT); }

    Outcome Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        Outcome outcome;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        outcome.out = ReadFile(outPath_);
        outcome.err = ReadFile(errPath_);
        fs::remove(outPath_);
        fs::remove(errPath_);
        return outcome;
    }

private:
    fs::path outPath_;
    fs::path errPath_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// What the site paints for these lines on the white card, fetched straight from it.
std::string SitePicture(const SiteProcess& site, const std::vector<std::string>& lines) {
    CURL* curl = curl_easy_init();
    std::string address = "http://" + site.hostAndPort() + "/render/white-card.jpg?";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char* escaped = curl_easy_escape(curl, lines[i].data(), static_cast<int>(lines[i].size()));
        address += (i ? "&l" : "l") + std::to_string(i + 1) + "=" + escaped;
        curl_free(escaped);
    }
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body : std::string();
}

// The pictures in a folder: every file but the batch's index.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    names.erase("index.tsv");
    return names;
}

// The rows of the batch's index.tsv after its header, each split at its tabs.
std::vector<std::vector<std::string>> IndexRows(const fs::path& folder) {
    std::istringstream text(ReadFile(folder / "index.tsv"));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "file\ttemplate\tline1\tline2\tline3\tline4");
    while (std::getline(text, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        if (!line.empty() && line.back() == '\t') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// Twenty lines of up to four fields: Chinese and Latin text, empty fields, and lines with fewer fields.
std::vector<std::vector<std::string>> TwentyLines() {
    std::vector<std::vector<std::string>> lines;
    for (int i = 1; i <= 20; ++i) {
        const std::string n = std::to_string(i);
        std::vector<std::string> line = {"第" + n + "名", "name " + n, i % 3 == 0 ? "" : "祝你好运", "#" + n};
        if (i % 5 == 0) line = {"只有一行 " + n, "", "", ""};
        lines.push_back(line);
    }
    return lines;
}

std::string BatchFile(const std::vector<std::vector<std::string>>& lines) {
    std::string content;
    for (const auto& line : lines) {
        // Lines with nothing after their first field are written as one field alone.
        if (line[1].empty() && line[2].empty() && line[3].empty()) {
            content += line[0] + "\n";
            continue;
        }
        content += line[0] + "\t" + line[1] + "\t" + line[2] + "\t" + line[3] + "\n";
    }
    return content;
}

// A batch picture of the white card: its line, the title, a fingerprint of eight hex digits.
bool IsPictureNameOfLine(const std::string& name, int line) {
    char start[64];
    std::snprintf(start, sizeof start, "%04d-白卡举牌-", line);
    const std::string fingerprint = name.substr(std::min(name.size(), std::strlen(start)));
    return name.starts_with(start) && fingerprint.size() == 8 + 4 && fingerprint.ends_with(".jpg") &&
           fingerprint.find_first_not_of("0123456789abcdef") == 8;
}

class MakeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(site_.port(), 0) << "the demo site did not start";
        folder_ = fs::temp_directory_path() / ("plakaru-make-test-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    Outcome Run(const std::vector<std::string>& arguments, const Environment& environment = kEnglish) {
        Command command(site_.hostAndPort(), folder_, arguments, {}, environment);
        return command.Wait();
    }

    // Every picture in `out` is the site's own for its line.
    void ExpectSitePictures(const fs::path& out, const std::vector<std::vector<std::string>>& lines) {
        for (const std::string& name : Listing(out)) {
            SCOPED_TRACE(name);
            const int line = std::stoi(name.substr(0, 4));
            ASSERT_GE(line, 1);
            ASSERT_LE(line, static_cast<int>(lines.size()));
            EXPECT_TRUE(IsPictureNameOfLine(name, line)) << name;
            const std::string expected = SitePicture(site_, lines[static_cast<std::size_t>(line - 1)]);
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(ReadFile(out / name) == expected) << "not the site's picture for line " << line;
        }
    }

    // index.tsv names every picture in `out` once, with its template and its line's four fields.
    static void ExpectIndexOf(const fs::path& out, const std::vector<std::vector<std::string>>& lines) {
        std::set<std::string> indexed;
        for (const auto& row : IndexRows(out)) {
            ASSERT_EQ(row.size(), 6U);
            SCOPED_TRACE(row[0]);
            EXPECT_TRUE(indexed.insert(row[0]).second) << "listed twice";
            EXPECT_EQ(row[1], "白卡举牌");
            const int line = std::stoi(row[0].substr(0, 4));
            ASSERT_GE(line, 1);
            ASSERT_LE(line, static_cast<int>(lines.size()));
            const std::vector<std::string>& fields = lines[static_cast<std::size_t>(line - 1)];
            EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.end()), fields);
        }
        EXPECT_EQ(indexed, Listing(out));
    }

    SiteProcess site_;
    fs::path folder_;
};

TEST_F(MakeCommandTest, ListsTheCatalogueAndMakesOnePictureToAFileOrStandardOutput) {
    const Outcome list = Run({"--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')), "1\t白卡举牌");
    EXPECT_NE(list.out.find("5\t闪光灯牌\n"), std::string::npos) << list.out;

    const Outcome one = Run({"--template", "白卡举牌", "--line1", "你好", "--line2", "one", "-o", "one.jpg"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(ReadFile(folder_ / "one.jpg") == SitePicture(site_, {"你好", "one", "", ""}));

    const Outcome out = Run({"--template", "1", "--line3", "stdout", "-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out == SitePicture(site_, {"", "", "stdout", ""}));

    // The template whose pictures the site serves only to the session whose page made them.
    const Outcome member = Run({"--template", "会员卡举牌", "--line1", "会员", "-o", "member.jpg"});
    EXPECT_EQ(member.status, 0) << member.err;
    const demosite::Template* session = demosite::FindTemplate(u"member-card");
    ASSERT_NE(session, nullptr);
    const std::string memberPicture = testing::SitePicture(
        "http://" + site_.hostAndPort(), *session, {QStringLiteral("会员"), QString(), QString(), QString()});
    ASSERT_FALSE(memberPicture.empty());
    EXPECT_TRUE(ReadFile(folder_ / "member.jpg") == memberPicture);

    // No -o: the title with the picture's own extension.
    const Outcome named = Run({"--template", "1", "--line1", "默认"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(ReadFile(folder_ / "白卡举牌.jpg") == SitePicture(site_, {"默认", "", "", ""}));
}

TEST_F(MakeCommandTest, ABatchOfTwentyLinesIsWhatTheSitePaintsForEachLine) {
    const auto lines = TwentyLines();
    WriteFile(folder_ / "names.txt", BatchFile(lines));

    const Outcome outcome =
        Run({"--template", "1", "--batch", "names.txt", "--out", "pictures", "--jobs", "4"});

    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find("made 20, skipped 0, failed 0"), std::string::npos) << outcome.err;
    // Standard output carries the made pictures only, a line each; the summary is on standard error.
    std::istringstream out(outcome.out);
    int madeLines = 0;
    for (std::string line; std::getline(out, line); ++madeLines)
        EXPECT_TRUE(line.starts_with("made pictures/")) << line;
    EXPECT_EQ(madeLines, 20);
    const auto names = Listing(folder_ / "pictures");
    EXPECT_EQ(names.size(), 20U);
    ExpectSitePictures(folder_ / "pictures", lines);
    ExpectIndexOf(folder_ / "pictures", lines);
}

TEST_F(MakeCommandTest, AnInterruptedBatchKeepsWholePicturesOnlyAndResumes) {
    const auto lines = TwentyLines();
    WriteFile(folder_ / "names.txt", BatchFile(lines));
    const fs::path out = folder_ / "pictures";
    {
        Command command(site_, folder_,
                        {"--template", "1", "--batch", "names.txt", "--out", "pictures", "--jobs", "2"});
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (Listing(out).size() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        command.Interrupt();
        const Outcome interrupted = command.Wait();
        EXPECT_EQ(interrupted.status, 130) << interrupted.out << interrupted.err;
        EXPECT_NE(interrupted.err.find("interrupted: made "), std::string::npos) << interrupted.err;
        EXPECT_NE(interrupted.err.find("Run the same command again to make the rest"), std::string::npos)
            << interrupted.err;
    }
    const std::size_t kept = Listing(out).size();
    ASSERT_GE(kept, 3U);
    ASSERT_LT(kept, 20U) << "the interrupt came too late to show a resume";
    ExpectSitePictures(out, lines);  // no partial or temporary file is left

    const Outcome resumed = Run({"--template", "1", "--batch", "names.txt", "--out", "pictures"});

    EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_NE(resumed.err.find("made " + std::to_string(20 - kept) + ", skipped " + std::to_string(kept) +
                               ", failed 0"),
              std::string::npos)
        << resumed.out;
    EXPECT_EQ(Listing(out).size(), 20U);
    ExpectSitePictures(out, lines);
    ExpectIndexOf(out, lines);  // the earlier run's rows kept, the resumed run's added
}

// A line changed since its picture was made is made again on the next run, under a new name;
// the unchanged lines are skipped, and the earlier picture stays where it was.
TEST_F(MakeCommandTest, ALineChangedSinceItsPictureWasMadeIsMadeAgain) {
    std::vector<std::vector<std::string>> lines = {
        {"一", "", "", ""}, {"二", "", "", ""}, {"三", "", "", ""}};
    WriteFile(folder_ / "names.txt", BatchFile(lines));
    const Outcome first = Run({"--template", "1", "--batch", "names.txt", "--out", "pictures"});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::set<std::string> before = Listing(folder_ / "pictures");
    ASSERT_EQ(before.size(), 3U);

    lines[1][0] = "二改";
    WriteFile(folder_ / "names.txt", BatchFile(lines));
    const Outcome second = Run({"--template", "1", "--batch", "names.txt", "--out", "pictures"});

    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.err.find("made 1, skipped 2, failed 0"), std::string::npos) << second.err;
    const std::set<std::string> after = Listing(folder_ / "pictures");
    std::set<std::string> added;
    for (const std::string& name : after)
        if (before.count(name) == 0) added.insert(name);
    ASSERT_EQ(added.size(), 1U);
    const std::string& remade = *added.begin();
    EXPECT_TRUE(IsPictureNameOfLine(remade, 2)) << remade;
    EXPECT_TRUE(ReadFile(folder_ / "pictures" / remade) == SitePicture(site_, lines[1]));
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
}

// The command with standard output or standard error on a terminal of `columns` columns: what
// the terminal showed, and the exit status.
struct OnTerminal {
    int status = -1;
    std::string shown;
};
OnTerminal RunOnTerminal(const std::string& site, const fs::path& folder,
                         const std::vector<std::string>& arguments, int terminalFd, unsigned short columns) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
    std::vector<std::string> argv = {PLAKARU_MAKE_AT, site};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        dup2(slave, terminalFd);
        std::vector<char*> raw;
        for (auto& argument : argv) raw.push_back(argument.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    ::close(slave);
    OnTerminal result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) result.shown.append(buffer, got);
    int status = 0;
    waitpid(pid, &status, 0);
    ::close(master);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return result;
}

// A picture's bytes never go to a terminal; the progress bar fits the terminal it is drawn on.
TEST_F(MakeCommandTest, OnATerminal) {
    {
        SCOPED_TRACE("-o - on a terminal");
        const OnTerminal refused =
            RunOnTerminal(site_.hostAndPort(), folder_, {"--template", "1", "-o", "-"}, STDOUT_FILENO, 80);
        EXPECT_EQ(refused.status, 2);
    }
    WriteFile(folder_ / "names.txt", BatchFile({{"一", "", "", ""}, {"二", "", "", ""}, {"三", "", "", ""}}));
    for (const unsigned short columns : {24, 40, 120}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        fs::remove_all(folder_ / "pictures");
        const OnTerminal batch = RunOnTerminal(
            site_.hostAndPort(), folder_, {"--template", "1", "--batch", "names.txt", "--out", "pictures"},
            STDERR_FILENO, columns);
        EXPECT_EQ(batch.status, 0) << batch.shown;
        EXPECT_NE(batch.shown.find("3/3"), std::string::npos) << batch.shown;
        // Each drawing of the bar (it starts with a carriage return and redraws its line) stays
        // within the width, less the cursor's column.
        int drawings = 0;
        for (std::size_t at = batch.shown.find('\r'); at != std::string::npos;
             at = batch.shown.find('\r', at + 1)) {
            const std::size_t end = batch.shown.find_first_of("\r\n", at + 1);
            const std::string drawn =
                batch.shown.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            if (drawn.empty()) continue;  // the terminal's own CR before its LF
            ++drawings;
            EXPECT_LT(drawn.size(), static_cast<std::size_t>(columns)) << drawn;
        }
        EXPECT_GE(drawings, 1);
    }
}

// "--batch -" reads the batch from standard input.
TEST_F(MakeCommandTest, ABatchFromStandardInput) {
    const std::vector<std::vector<std::string>> lines = {{"甲", "", "", ""}, {"乙", "二", "", ""}};
    WriteFile(folder_ / "names.txt", BatchFile(lines));
    Command command(site_.hostAndPort(), folder_, {"--template", "1", "--batch", "-", "--out", "pictures"},
                    folder_ / "names.txt");
    const Outcome outcome = command.Wait();
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_EQ(Listing(folder_ / "pictures").size(), 2U);
    ExpectSitePictures(folder_ / "pictures", lines);
}

TEST_F(MakeCommandTest, BadInputGetsStatusTwoAndNothingWritten) {
    WriteFile(folder_ / "good.txt", "甲\t乙\n");
    WriteFile(folder_ / "latin1.txt", "ok\nna\xefve\n");
    WriteFile(folder_ / "five.txt", "a\tb\tc\td\n1\t2\t3\t4\t5\n");
    WriteFile(folder_ / "unreadable.txt", "甲\n");
    fs::permissions(folder_ / "unreadable.txt", fs::perms::none);
    WriteFile(folder_ / "a-file", "not a folder");
    fs::create_directories(folder_ / "a-folder");
    ASSERT_EQ(::mkfifo((folder_ / "a-fifo").c_str(), 0600), 0);
    struct Row {
        std::vector<std::string> arguments;
        std::string message;
        bool usage;  // a fault of the command line, after which the usage is offered
    };
    const std::vector<Row> rows = {
        {{"--template", "1", "--frobnicate"}, "unknown option --frobnicate", true},
        {{"--template", "1", "--template", "2"}, "option --template is given twice", true},
        {{"--template", "1", "--line1", "a\tb"}, "--line1 holds a control character", false},
        {{"--template", "1", "--batch", "missing.txt", "--out", "out"},
         "cannot read the batch file missing.txt: No such file or directory",
         false},
        {{"--template", "1", "--batch", "a-folder", "--out", "out"},
         "the batch file a-folder is a folder",
         false},
        // Opening a FIFO would wait for a writer that may never come.
        {{"--template", "1", "--batch", "a-fifo", "--out", "out"},
         "the batch file a-fifo is not a regular file",
         false},
        {{"--template", "1", "--batch", "latin1.txt", "--out", "out"}, "line 2 is not UTF-8", false},
        {{"--template", "1", "--batch", "five.txt", "--out", "out"},
         "line 2 has more than four fields",
         false},
        {{"--template", "无此模板", "--batch", "good.txt", "--out", "out"},
         "no template \"无此模板\"",
         false},
        {{"--template", "7", "--line1", "x", "-o", "x.jpg"}, "no template \"7\"", false},
        {{"--template", "1", "--batch", "good.txt", "--out", "a-file/out"},
         "cannot make the folder a-file/out: Not a directory",
         false},
        {{"--template", "1", "--batch", "good.txt", "--out", "out", "--jobs", "0"},
         "--jobs wants a number",
         true},
        {{"--template", "all", "--line1", "x"}, "--template all needs --batch", true},
        {{"--batch", "good.txt", "--out", "out"}, "say which template", true},
        {{}, "plakaru-make --help tells more", false},
    };
    // Root reads any file: the unreadable one is a row only for others.
    std::vector<Row> all = rows;
    if (::geteuid() != 0) {
        all.push_back({{"--template", "1", "--batch", "unreadable.txt", "--out", "out"},
                       "cannot read the batch file unreadable.txt: Permission denied",
                       false});
    }
    const std::set<std::string> before = Listing(folder_);
    for (const Row& row : all) {
        std::string joined;
        for (const auto& argument : row.arguments) joined += argument + " ";
        SCOPED_TRACE(joined);
        const Outcome outcome = Run(row.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("Try plakaru-make --help.") != std::string::npos, row.usage)
            << outcome.err;
        EXPECT_EQ(Listing(folder_), before);
    }
}

TEST_F(MakeCommandTest, AnotherPublishedVersionPrintsTheExpiryTextAndEndsWithStatusThree) {
    const fs::path record = folder_ / "version.txt";
    WriteFile(record,
              "官方版本：2.0←\r\n官方公告：请更新←\r\n更新内容：新模板←\r\n下载地址：http://127.0.0.1/←");
    const SiteProcess newer({"--version-file", record.string()});
    ASSERT_NE(newer.port(), 0);
    Command command(newer, folder_, {"--list"});
    const Outcome outcome = command.Wait();
    EXPECT_EQ(outcome.status, 3);
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    for (const char* part : {"2.0", "请更新", "新模板"})
        EXPECT_NE(outcome.err.find(part), std::string::npos) << outcome.err;
}

// The version record answered with an HTTP error status (the site cannot open its record, as a
// proxy whose site is down answers 502) is a site that could not be read, not another version.
TEST_F(MakeCommandTest, AVersionRecordAnsweredWithAnErrorStatusIsASiteThatCouldNotBeRead) {
    const SiteProcess broken({"--version-file", (folder_ / "no-such-record.txt").string()});
    ASSERT_NE(broken.port(), 0);
    Command command(broken, folder_, {"--list"});
    const Outcome outcome = command.Wait();
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("cannot read the version record at http://" + broken.hostAndPort()),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("(HTTP 500)"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
}

// plakaru-make reads the user's plakaru.ini as the program does: the site named there is the
// one it asks, whatever it was built with, and a bad file is named on standard error with its
// line and changes nothing.
TEST_F(MakeCommandTest, TheSettingsFileNamesTheSiteAsItDoesForTheProgram) {
    struct Row {
        const char* name;
        std::string compiledSite;
        std::string settingsFile;
        std::string inError;  // a part of standard error; empty: nothing there
    };
    const fs::path settingsPath = folder_ / "config" / "plakaru" / "plakaru.ini";
    const Row rows[] = {
        {"the file's site", "127.0.0.1:1", "[plakaru]\nsite=" + site_.hostAndPort() + "\n", ""},
        {"a bad file", site_.hostAndPort(), "[plakaru]\nsite " + site_.hostAndPort() + "\n",
         settingsPath.string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::create_directories(settingsPath.parent_path());
        WriteFile(settingsPath, row.settingsFile);
        Command command(row.compiledSite, folder_, {"--list"});
        const Outcome outcome = command.Wait();
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "1\t白卡举牌");
        if (row.inError.empty()) {
            EXPECT_TRUE(outcome.err.empty()) << outcome.err;
        } else {
            EXPECT_NE(outcome.err.find(row.inError), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find("第 2"), std::string::npos) << "the line is named: " << outcome.err;
        }
    }
}

// The one-picture form run again in the same folder keeps the pictures already there, as 保存
// does: another picture of the template takes the next number, the same picture changes
// nothing, and only a file named with -o is replaced.
TEST_F(MakeCommandTest, TheOnePictureFormKeepsEarlierPicturesAndOnlyReplacesTheFileItIsGiven) {
    struct Step {
        std::vector<std::string> lines;
        std::string made;  // the file named on standard output
    };
    const Step steps[] = {
        {{"第一张", "", "", ""}, "白卡举牌.jpg"},
        {{"第二张", "", "", ""}, "白卡举牌(2).jpg"},
        {{"第一张", "", "", ""}, "白卡举牌.jpg"},  // the same picture again
        {{"第三张", "", "", ""}, "白卡举牌(3).jpg"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lines[0]);
        const Outcome outcome = Run({"--template", "1", "--line1", step.lines[0]});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "made " + step.made + "\n");
        EXPECT_TRUE(ReadFile(folder_ / step.made) == SitePicture(site_, step.lines));
    }
    EXPECT_TRUE(ReadFile(folder_ / "白卡举牌.jpg") == SitePicture(site_, {"第一张", "", "", ""}));
    EXPECT_TRUE(ReadFile(folder_ / "白卡举牌(2).jpg") == SitePicture(site_, {"第二张", "", "", ""}));
    EXPECT_EQ(Listing(folder_),
              (std::set<std::string>{"白卡举牌.jpg", "白卡举牌(2).jpg", "白卡举牌(3).jpg"}));

    for (const char* line : {"甲", "乙"}) {
        const Outcome outcome = Run({"--template", "1", "--line1", line, "-o", "card.jpg"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
    }
    EXPECT_TRUE(ReadFile(folder_ / "card.jpg") == SitePicture(site_, {"乙", "", "", ""}));
    EXPECT_EQ(Listing(folder_).count("card(2).jpg"), 0U);
}

// Makes this process the root of a mount namespace of its own (in a user namespace of its own
// where the kernel gives one), so that what it mounts is seen by it and its children alone.
bool EnterOwnMountNamespace() {
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        WriteFile("/proc/self/setgroups", "deny");
        WriteFile("/proc/self/uid_map", "0 " + uid + " 1");
        WriteFile("/proc/self/gid_map", "0 " + gid + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    return true;
}

// A batch into a folder on a small tmpfs: the first picture that finds no space ends the batch
// with the system's reason, rather than failing every line after it, and says how to go on;
// the same command, once there is space, makes the rest.
TEST_F(MakeCommandTest, AFullDiskStopsTheBatchAndTheSameCommandResumes) {
    if (!EnterOwnMountNamespace()) GTEST_SKIP() << "this system gives the test no mount namespace of its own";
    const fs::path out = folder_ / "pictures";
    fs::create_directories(out);
    // Room for two or three pictures of the white card (about 20 kB each).
    ASSERT_EQ(::mount("plakaru-test", out.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"), 0)
        << std::strerror(errno);
    std::vector<std::vector<std::string>> lines;
    for (int i = 1; i <= 8; ++i) lines.push_back({"满盘 " + std::to_string(i), "", "", ""});
    WriteFile(folder_ / "names.txt", BatchFile(lines));
    const std::vector<std::string> command = {"--template", "1",        "--batch", "names.txt",
                                              "--out",      "pictures", "--jobs",  "2"};

    const Outcome full = Run(command);

    EXPECT_EQ(full.status, 1) << full.err;
    std::size_t failures = 0;
    for (std::size_t at = full.err.find("failed line "); at != std::string::npos;
         at = full.err.find("failed line ", at + 1))
        ++failures;
    EXPECT_EQ(failures, 1U) << full.err;
    EXPECT_NE(full.err.find(": No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("stopped, no space left: made "), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("Free some space in pictures, then run the same command again"),
              std::string::npos)
        << full.err;
    const std::size_t kept = Listing(out).size();
    EXPECT_GE(kept, 1U);
    EXPECT_LE(kept, 4U);
    EXPECT_NE(full.err.find(", failed 1, not made " + std::to_string(8 - kept - 1)), std::string::npos)
        << full.err;
    ExpectSitePictures(out, lines);  // whole pictures only, no temporary file

    ASSERT_EQ(::mount(nullptr, out.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, "size=4m"), 0)
        << std::strerror(errno);
    const Outcome resumed = Run(command);
    ::umount2(out.c_str(), MNT_DETACH);

    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("made " + std::to_string(8 - kept) + ", skipped " + std::to_string(kept) +
                               ", failed 0"),
              std::string::npos)
        << resumed.err;
}

// The browser engine refuses to run as root with its sandbox on. The command says how to run
// it instead of passing the engine's own line on; with the sandbox switched off it makes the
// picture.
TEST_F(MakeCommandTest, AsRootItSaysHowToRunIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root only";
    Environment asRoot = kEnglish;
    asRoot.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", std::nullopt);
    asRoot.emplace_back("QTWEBENGINE_CHROMIUM_FLAGS", std::nullopt);
    const Outcome refused = Run({"--template", "1", "--line1", "root", "-o", "root.jpg"}, asRoot);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(
        refused.err,
        "plakaru-make: the browser engine does not run as root with its sandbox on. Run plakaru-make as an "
        "ordinary user, or, where only root can run it (a container), with QTWEBENGINE_DISABLE_SANDBOX=1 to "
        "switch the sandbox off.\n");
    EXPECT_FALSE(fs::exists(folder_ / "root.jpg"));
    // The usage and bad input need no engine: they are answered as root too.
    EXPECT_EQ(Run({"--bogus"}, asRoot).status, 2);
}

// A site of the test's own on loopback: the demo site's version record and a catalogue of the
// test's own, whose rows may name the demo site's template pages, a page of this site that
// answers late with none of the generator's fields, an address nothing answers at, or no
// address at all.
class CatalogueFront {
public:
    explicit CatalogueFront(const SiteProcess& site)
        : site_(site),
          record_(Fetch("http://" + site.hostAndPort() + "/qmzt/vornelk/vornelk.html")),
          server_([this](const std::string& request, int) { return Answer(request); }) {}

    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    // The late page, as a catalogue row of this title.
    [[nodiscard]] std::string LateRow(const std::string& title) const {
        return title + "---" + server_.Address("/late-page") + "----jpg";
    }
    // The demo site's own catalogue row `number` (from 1), as it serves it.
    [[nodiscard]] std::string SiteRow(int number) const {
        std::istringstream rows(Fetch("http://" + site_.hostAndPort() + "/qmzt/vornelk/shuju.html"));
        std::string row;
        for (int i = 0; i < number && std::getline(rows, row); ++i) {
        }
        if (row.ends_with('\r')) row.pop_back();
        return row;
    }
    void Serve(const std::vector<std::string>& rows) {
        std::string catalogue;
        for (const std::string& row : rows) catalogue += (catalogue.empty() ? "" : "\r\n") + row;
        const std::lock_guard lock(mutex_);
        catalogue_ = catalogue;
    }

private:
    static std::string Fetch(const std::string& address) {
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        return body;
    }

    // On the server's connection threads.
    Reply Answer(const std::string& request) {
        const std::string gbk = "Content-Type: text/html; charset=gbk\r\n";
        if (request.starts_with("GET /qmzt/vornelk/vornelk.html "))
            return Reply(HttpResponse("200 OK", record_, gbk));
        if (request.starts_with("GET /qmzt/vornelk/shuju.html ")) {
            const std::lock_guard lock(mutex_);
            return Reply(HttpResponse("200 OK", catalogue_, gbk));
        }
        if (request.starts_with("GET /late-page ")) {
            std::this_thread::sleep_for(1500ms);
            return Reply(HttpResponse("200 OK", "<html><body>no fields here</body></html>",
                                      "Content-Type: text/html\r\n"));
        }
        return Reply(HttpResponse("404 Not Found", "not here"));
    }

    const SiteProcess& site_;
    const std::string record_;
    std::mutex mutex_;
    std::string catalogue_;
    LoopbackServer server_;
};

// With --template all, a catalogue row without an address is named and left out, and is no
// failed picture; the failures the summary lists come in the batch's order, by line, whatever
// order they ended in. A row without an address chosen by itself makes nothing.
TEST_F(MakeCommandTest, TemplateAllLeavesOutARowWithoutAddressAndListsFailuresByLine) {
    CatalogueFront front(site_);
    // Late fails slowly and Refusing at once, so line 2's Refusing ends before line 1's Late.
    const std::string refusing = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/";
    front.Serve({front.SiteRow(1), "NoAddress", front.LateRow("Late"), "Refusing---" + refusing + "----jpg"});
    WriteFile(folder_ / "names.txt", BatchFile({{"一", "", "", ""}, {"二", "", "", ""}}));

    Command command(front.hostAndPort(), folder_,
                    {"--template", "all", "--batch", "names.txt", "--out", "pictures", "--jobs", "6"});
    const Outcome outcome = command.Wait();

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("catalogue line 2 has no address; its pictures are not made"),
              std::string::npos)
        << outcome.err;
    const std::size_t summary = outcome.err.find("made 2, skipped 0, failed 4\n");
    ASSERT_NE(summary, std::string::npos) << outcome.err;
    std::istringstream listed(outcome.err.substr(summary));
    std::vector<std::string> failures;
    for (std::string line; std::getline(listed, line);)
        if (line.starts_with("  line ")) failures.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(failures, (std::vector<std::string>{"  line 1, Late", "  line 1, Refusing", "  line 2, Late",
                                                  "  line 2, Refusing"}))
        << outcome.err;
    // The running lines came as the failures ended: line 2's Refusing before line 1's Late.
    EXPECT_LT(outcome.err.find("failed line 2, Refusing"), outcome.err.find("failed line 1, Late"))
        << outcome.err;
    EXPECT_EQ(Listing(folder_ / "pictures").size(), 2U);

    Command alone(front.hostAndPort(), folder_, {"--template", "2", "--line1", "x", "-o", "alone.jpg"});
    const Outcome refused = alone.Wait();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "plakaru-make: catalogue line 2 has no address\n");
    EXPECT_FALSE(fs::exists(folder_ / "alone.jpg"));
}

// The messages follow the locale: Chinese under any Chinese one, as gettext chooses it
// (LANGUAGE first unless the locale is C), English otherwise. Standard output, which scripts
// read, is the same in every locale.
TEST_F(MakeCommandTest, TheMessagesFollowTheLocale) {
    struct Row {
        const char* name;
        Environment environment;
        std::string usageError;  // what --bogus gives on standard error
    };
    const auto locale = [](std::optional<std::string> lang, std::optional<std::string> language) {
        return Environment{{"LANG", std::move(lang)},
                           {"LC_ALL", std::nullopt},
                           {"LC_MESSAGES", std::nullopt},
                           {"LANGUAGE", std::move(language)}};
    };
    const std::string chinese = "plakaru-make: 未知选项 --bogus\n运行 plakaru-make --help 查看用法。\n";
    const std::string english = "plakaru-make: unknown option --bogus\nTry plakaru-make --help.\n";
    const Row rows[] = {
        {"zh_CN", locale("zh_CN.UTF-8", std::nullopt), chinese},
        {"zh_TW", locale("zh_TW.UTF-8", std::nullopt), chinese},
        {"en_US", locale("en_US.UTF-8", std::nullopt), english},
        {"LANGUAGE over LANG", locale("en_US.UTF-8", "zh_CN:en"), chinese},
        {"C ignores LANGUAGE", locale("C", "zh_CN"), english},
        {"LC_ALL over LANG",
         {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_SG.UTF-8"}, {"LANGUAGE", std::nullopt}},
         chinese},
        {"nothing set", locale(std::nullopt, std::nullopt), english},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = Run({"--bogus"}, row.environment);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, row.usageError);
    }

    WriteFile(folder_ / "names.txt", "一\n");
    const Outcome batch = Run({"--template", "1", "--batch", "names.txt", "--out", "pictures"},
                              locale("zh_CN.UTF-8", std::nullopt));
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err, "制作 1，跳过 0，失败 0\n");
    EXPECT_TRUE(batch.out.starts_with("made pictures/0001-白卡举牌-")) << batch.out;
}

}  // namespace
}  // namespace plakaru::testing
