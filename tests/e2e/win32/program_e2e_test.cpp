// The 64-bit program (the same build as plakaru.exe, with a site compiled in that no lookup
// finds) against the demo site on loopback, used as a person would: both loading messages
// confirmed, the main window read, and the expiry box when the site publishes another version.
// Started by with_demo_site.sh with the site already listening on a port chosen free at run time:
// plakaru_e2e_tests PROGRAM VERSION_RECORD_FILE [MAKE_COMMAND]. Before each test the settings file
// in %APPDATA%\Plakaru names that site (SiteSettingsFile), as a user's own file would, and goes
// after it.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "window_user.h"
#include <winsock2.h>
#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "layout_expectations/expected_layout.h"

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

std::wstring programPath;
std::wstring makeCommandPath;   // plakaru-make with the same site, when given
std::string versionRecordPath;  // as the demo site reads it (Unix)

constexpr auto kPatience = 60s;
// The site the end-to-end copies have compiled in (tests/e2e/win32/CMakeLists.txt).
const std::string kCompiledInSite = "plakaru-e2e.invalid";
constexpr std::string_view kFirstBox = "初始完成-点击确认-开始同步所需数据";
constexpr std::string_view kSecondBox = "同步信息完成-马上进入";

// The demo site's templates, in the order its catalogue lists them.
constexpr std::string_view kSiteTemplates[] = {"白卡举牌", "红板举牌", "粉笔小黑板", "纸箱牌", "闪光灯牌", "会员卡举牌"};

void PublishVersionRecord(std::string_view record) {
    std::ofstream(std::filesystem::path(WindowsPath(versionRecordPath)), std::ios::binary) << record;
}

// Where a control of the main window lies in the window's client area, from the layout table.
POINT ClientCorner(std::string_view name) {
    const layout::ExpectedControl* found = nullptr;
    const layout::ExpectedControl* parent = nullptr;
    for (const auto& e : layout::kControls) {
        if (e.window == layout::M && e.name == name) found = &e;
    }
    if (found == nullptr) return {-1000, -1000};
    for (const auto& e : layout::kControls) {
        if (e.window == layout::M && !found->parent.empty() && e.name == found->parent) parent = &e;
    }
    const int x = found->rect.x + (parent ? parent->rect.x : 0);
    const int y = found->rect.y + (parent ? parent->rect.y : 0);
    return {x, y};
}

// Starts the program and confirms both loading messages; returns their texts in order.
std::vector<std::string> ConfirmLoadingMessages(ProgramUser& user) {
    std::vector<std::string> texts;
    HWND previous = nullptr;
    for (int i = 0; i < 2; ++i) {
        auto box = user.WaitForMessageBox(kPatience, previous);
        if (!box) break;
        texts.push_back(box->text);
        // The loading window shows behind the first box, without a caption.
        if (i == 0) {
            EXPECT_TRUE(
                user.WaitForWindow([](HWND w) { return ClassOf(w) != "#32770" && TextOf(w).empty(); }, 5s))
                << "no loading window behind the first message";
        }
        EXPECT_TRUE(ProgramUser::Confirm(*box));
        // The box goes before the next one comes.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->window) || !IsWindowVisible(box->window); }, 10s));
        previous = box->window;
    }
    return texts;
}

HWND WaitForMainWindow(const ProgramUser& user) {
    return user.WaitForWindow([](HWND w) { return TextOf(w) == layout::kMainWindowFrame.title; }, kPatience);
}

// Waits until the main window lists every template of the site.
bool WaitForTheCatalogue(HWND main) {
    const HWND list = ChildAt(main, "SysListView32", ClientCorner("超级列表框1"));
    return list != nullptr &&
           WaitUntil([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == std::ssize(kSiteTemplates); },
                     kPatience);
}

TEST(ProgramEndToEnd, ShowsTheCatalogueAndTheVersionPanelThenEndsWhenClosed) {
    PublishVersionRecord(
        "官方版本：1.0←\r\n官方公告：演示公告←\r\n更新内容：五款模板←\r\n下载地址：http://dl.test/←\r\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";

    EXPECT_EQ(ConfirmLoadingMessages(user),
              (std::vector<std::string>{std::string(kFirstBox), std::string(kSecondBox)}));

    const HWND main = WaitForMainWindow(user);
    ASSERT_NE(main, nullptr) << "no main window";

    // The catalogue: one list row per template, and the combo box offering each after its prompt.
    const HWND list = ChildAt(main, "SysListView32", ClientCorner("超级列表框1"));
    const HWND combo = ChildAt(main, "ComboBox", ClientCorner("组合框1"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(WaitForTheCatalogue(main));
    std::vector<std::string> expectedItems{std::string(layout::kComboFirstItem)};
    for (std::size_t row = 0; row < std::size(kSiteTemplates); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(user.ListViewText(list, static_cast<int>(row), 0), std::to_string(row + 1));
        EXPECT_EQ(user.ListViewText(list, static_cast<int>(row), 1),
                  "【" + std::string(kSiteTemplates[row]) + "】");
        EXPECT_TRUE(user.ListViewText(list, static_cast<int>(row), 2).starts_with("http://127.0.0.1:"));
        expectedItems.push_back("【" + std::string(kSiteTemplates[row]) + "】");
    }
    EXPECT_EQ(ComboItems(combo), expectedItems);
    EXPECT_EQ(TextOf(ChildAt(main, "Static", ClientCorner("标签_图片数量"))),
              std::to_string(std::size(kSiteTemplates)));

    // The version panel, from the site's record: the check fetches it after the main window shows.
    const HWND officialVersion = ChildAt(main, "Static", ClientCorner("标签_官方版本"));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(officialVersion) == "1.0"; }, kPatience));
    EXPECT_EQ(TextOf(ChildAt(main, "Edit", ClientCorner("编辑框_公告"))), "演示公告");
    EXPECT_EQ(TextOf(ChildAt(main, "Edit", ClientCorner("编辑框_更新内容"))), "五款模板");

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
}

// Every template at once: Ctrl+T in the main window opens the gallery. Wine has no HTML engine
// here, so no hidden page is made: each template says so, and the making ends at once. (Making
// the pictures needs a real Windows machine: plakaru-check.)
TEST(ProgramEndToEnd, EveryTemplateAtOnceShowsWhyEachTemplateFailed) {
    PublishVersionRecord("官方版本：1.0←\r\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";
    ConfirmLoadingMessages(user);
    const HWND main = WaitForMainWindow(user);
    ASSERT_NE(main, nullptr) << "no main window";
    ASSERT_TRUE(WaitForTheCatalogue(main));

    SetForegroundWindow(main);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }, 5s));
    INPUT keys[4] = {};
    for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = 'T';
    keys[2].ki.wVk = 'T';
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));

    const HWND gallery = user.WaitForWindow([](HWND w) { return TextOf(w) == "所有模板"; }, kPatience);
    ASSERT_NE(gallery, nullptr) << "Ctrl+T opened no gallery";
    const HWND progress = ChildAt(gallery, "Static", POINT{8, 556});
    ASSERT_NE(progress, nullptr);
    const std::string all = std::to_string(std::size(kSiteTemplates));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(progress) == "全部完成：成功 0/" + all + "，失败 " + all; }, kPatience))
        << TextOf(progress);
    const HWND list = FindWindowExW(ChildAt(gallery, "Plakaru.ThumbnailGrid", POINT{0, 0}), nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    for (std::size_t row = 0; row < std::size(kSiteTemplates); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(user.ListViewText(list, static_cast<int>(row), 0),
                  "【" + std::string(kSiteTemplates[row]) + "】\r\n无法创建网页");
    }

    PostMessageW(gallery, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(gallery); }, kPatience));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
}

struct CommandOutcome {
    DWORD status = 99;
    std::string out;
    std::string err;
};

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs plakaru-make with the arguments in `folder`, its output and errors in files there.
CommandOutcome RunMakeCommand(const std::filesystem::path& folder, const std::wstring& arguments) {
    CommandOutcome outcome;
    // Files of their own for each run: Wine's console host of a run may still hold the last
    // run's files open for a moment after the command has ended.
    static int run = 0;
    ++run;
    const std::filesystem::path outPath = folder / (".out-" + std::to_string(run));
    const std::filesystem::path errPath = folder / (".err-" + std::to_string(run));
    {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const platform::win32::OwnedHandle out(
            CreateFileW(outPath.c_str(), GENERIC_WRITE, kShared, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        const platform::win32::OwnedHandle err(
            CreateFileW(errPath.c_str(), GENERIC_WRITE, kShared, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (out.get() == INVALID_HANDLE_VALUE || err.get() == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot make the command's output files";
            return outcome;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        std::wstring commandLine = L"\"" + makeCommandPath + L"\" " + arguments;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(makeCommandPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                            nullptr, folder.c_str(), &startup, &info)) {
            return outcome;
        }
        CloseHandle(info.hThread);
        if (WaitForSingleObject(info.hProcess, 120'000) == WAIT_OBJECT_0)
            GetExitCodeProcess(info.hProcess, &outcome.status);
        CloseHandle(info.hProcess);
    }  // the files are closed before they are read
    outcome.out = ReadWhole(outPath);
    outcome.err = ReadWhole(errPath);
    return outcome;
}

// Every file in the folder but the command's own output files.
std::vector<std::string> Written(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".out-") && !name.starts_with(".err-") && name != "names.txt") names.push_back(name);
    }
    return names;
}

// plakaru-make.exe against the site: the catalogue, bad input refused with status 2 and nothing
// written, no page to make a picture on here (Wine has no HTML engine: status 1 and the
// reason), and another published version (status 3).
TEST(MakeCommandEndToEnd, ListsRefusesBadInputAndNamesWhyNothingWasMade) {
    if (makeCommandPath.empty()) GTEST_SKIP() << "no make command given";
    PublishVersionRecord("官方版本：1.0←\r\n");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "plakaru-make-test";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);

    const CommandOutcome list = RunMakeCommand(folder, L"--list");
    EXPECT_EQ(list.status, 0U) << list.err;
    std::string expected;
    for (std::size_t i = 0; i < std::size(kSiteTemplates); ++i)
        expected += std::to_string(i + 1) + "\t" + std::string(kSiteTemplates[i]) + "\n";
    EXPECT_EQ(list.out, expected);

    std::ofstream(folder / "names.txt", std::ios::binary) << "a\tb\tc\td\te\n";
    const struct {
        const wchar_t* arguments;
        DWORD status;
        const char* says;  // in the errors
    } rows[] = {
        {L"--bogus", 2, "unknown option --bogus"},
        {L"--template 1 --batch missing.txt --out pictures", 2, "cannot read the batch file missing.txt"},
        {L"--template 1 --batch names.txt --out pictures", 2, "names.txt"},
        {L"--template 99 -o one.gif", 2, "no template \"99\""},
        {L"--template 2 --line1 \u5f20\u4e09 -o one.gif", 1, "红板举牌: no hidden page could be made"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.arguments));
        const CommandOutcome outcome = RunMakeCommand(folder, row.arguments);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
        EXPECT_EQ(Written(folder), std::vector<std::string>{});
    }

    PublishVersionRecord("官方版本：2.0←\r\n");
    const CommandOutcome expired = RunMakeCommand(folder, L"--list");
    EXPECT_EQ(expired.status, 3U);
    EXPECT_NE(expired.err.find("本软件已经过期"), std::string::npos) << expired.err;
    EXPECT_EQ(expired.out, "");
    std::filesystem::remove_all(folder, error);
}

TEST(ProgramEndToEnd, AnotherPublishedVersionShowsTheExpiryBoxAndEnds) {
    PublishVersionRecord(
        "官方版本：1.1←\r\n官方公告：新模板上线←\r\n更新内容：更快←\r\n下载地址：http://dl.test/←\r\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";

    EXPECT_EQ(ConfirmLoadingMessages(user).size(), 2U);
    std::optional<MessageBoxSeen> expiry;
    ASSERT_TRUE(WaitUntil(
        [&] {
            expiry = user.WaitForMessageBox(1s);
            return expiry && expiry->title == "Tarvix网络";
        },
        kPatience))
        << "no expiry box";
    EXPECT_EQ(expiry->text,
              "本软件已经过期……无法使用！\r\n最新版本：1.1\r\n官方公告：新模板上线\r\n更新内容：更快"
              "\r\n最新下载地址：http://dl.test/\r\n马上跳转最新下载地址！请自行下载！");
    EXPECT_TRUE(ProgramUser::Confirm(*expiry));
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
}

namespace fs = std::filesystem;

std::wstring KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT found = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path);
    std::wstring folder = SUCCEEDED(found) && path != nullptr ? std::wstring(path) : std::wstring();
    CoTaskMemFree(path);
    return folder;
}

fs::path ProgramFolder() {
    return fs::path(programPath).parent_path();
}

// A loopback port that refuses connections: bound while the object lives, never listening.
class ClosedPort {
public:
    ClosedPort() {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (socket_ != INVALID_SOCKET &&
            ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    ~ClosedPort() {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
        if (started_) WSACleanup();
    }
    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] int port() const { return port_; }

private:
    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    int port_ = 0;
};

// A file the test writes, removed again with its folder when the test made that.
class PlacedFile {
public:
    PlacedFile(const fs::path& path, std::string_view content) : path_(path) {
        std::error_code error;
        madeFolder_ = fs::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary) << content;
    }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    ~PlacedFile() {
        std::error_code error;
        fs::remove(path_, error);
        if (madeFolder_) fs::remove(path_.parent_path(), error);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool madeFolder_ = false;
};

std::string UnreachableMessage(const std::string& hostAndPort) {
    return "无法连接本软件的网站 " + hostAndPort +
           "，无法检查软件版本，程序将退出。\r\n请检查网络连接，或检查设置文件 plakaru.ini "
           "中的网站设置（site=）。";
}

// The next message box with this title, the ones before it confirmed.
std::optional<MessageBoxSeen> WaitForBoxTitled(ProgramUser& user, std::string_view title) {
    std::optional<MessageBoxSeen> box;
    HWND previous = nullptr;
    WaitUntil(
        [&] {
            box = user.WaitForMessageBox(1s, previous);
            if (!box || box->title == title) return box.has_value();
            previous = box->window;
            ProgramUser::Confirm(*box);
            return false;
        },
        kPatience);
    return box;
}

// The settings file next to the program points it at a site that refuses connections: the box
// names that site, not an expired version, and the program ends.
TEST(ProgramEndToEnd, TheSettingsFileNextToTheProgramIsReadAndAnUnreachableSiteIsNamed) {
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const PlacedFile ini(ProgramFolder() / "plakaru.ini",
                         "\xEF\xBB\xBFsite=" + closed.hostAndPort() + "\r\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";

    EXPECT_EQ(ConfirmLoadingMessages(user).size(), 2U);
    const std::optional<MessageBoxSeen> box = WaitForBoxTitled(user, "Tarvix网络");
    ASSERT_TRUE(box) << "no box about the site";
    EXPECT_EQ(box->text, UnreachableMessage(closed.hostAndPort()));
    EXPECT_TRUE(ProgramUser::Confirm(*box));
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
}

// 检测最新版本 during the session while the site cannot give its version record (the demo site
// answers HTTP 500 without its record file): the unreachable-site box says so and that the
// program goes on, and the window and the typed line stay.
TEST(ProgramEndToEnd, ARecheckThatCannotReadTheRecordKeepsTheSession) {
    PublishVersionRecord("官方版本：1.0←\r\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";
    EXPECT_EQ(ConfirmLoadingMessages(user).size(), 2U);
    const HWND main = WaitForMainWindow(user);
    ASSERT_NE(main, nullptr) << "no main window";
    const HWND officialVersion = ChildAt(main, "Static", ClientCorner("标签_官方版本"));
    ASSERT_TRUE(WaitUntil([&] { return TextOf(officialVersion) == "1.0"; }, kPatience)) << "the start-up check";
    const HWND line = ChildAt(main, "Edit", ClientCorner("编辑框1"));
    const HWND recheck = ChildAt(main, "Button", ClientCorner("按钮4"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(recheck, nullptr);
    SetWindowTextW(line, L"typed line");

    std::error_code error;
    std::filesystem::remove(std::filesystem::path(WindowsPath(versionRecordPath)), error);
    PostMessageW(recheck, BM_CLICK, 0, 0);
    const std::optional<MessageBoxSeen> box = WaitForBoxTitled(user, "Tarvix网络");
    ASSERT_TRUE(box) << "no box about the site";
    EXPECT_TRUE(box->text.starts_with("无法连接本软件的网站 127.0.0.1:")) << box->text;
    EXPECT_NE(box->text.find("（网站回答 HTTP 500）"), std::string::npos) << box->text;
    EXPECT_TRUE(box->text.ends_with("，这次无法检查软件版本，程序照常使用。\r\n"
                                    "请检查网络连接，稍后再点击“检测最新版本”。"))
        << box->text;
    EXPECT_TRUE(ProgramUser::Confirm(*box));

    // Answered by the window's own thread once the click's handler has returned: the window
    // outlived the box, with what was typed.
    EXPECT_EQ(TextOf(line), "typed line");
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(TextOf(officialVersion), "1.0");
    PublishVersionRecord("官方版本：1.0←\r\n");
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
}

// Without a file next to the program, the one in %APPDATA%\Plakaru is read; a fault in it is
// named with its line, and the program goes on with its compiled-in site, which it then names as
// the site it cannot reach.
TEST(ProgramEndToEnd, AFaultySettingsFileInAppDataIsNamedAndTheCompiledInSiteHolds) {
    PublishVersionRecord("官方版本：1.0←\r\n");
    const std::wstring appData = KnownFolder(FOLDERID_RoamingAppData);
    ASSERT_FALSE(appData.empty());
    ASSERT_FALSE(fs::exists(ProgramFolder() / "plakaru.ini"));
    const PlacedFile ini(fs::path(appData) / "Plakaru" / "plakaru.ini", "; test\nsite=127.0.0.1:0\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";

    const std::optional<MessageBoxSeen> box = user.WaitForMessageBox(kPatience);
    ASSERT_TRUE(box) << "no box about the settings file";
    EXPECT_EQ(box->title, "设置文件有误");
    EXPECT_EQ(box->text, "设置文件有误，本次使用程序自带的设置：\r\n" + Utf8(ini.path().wstring()) +
                             "\r\n第 2 行：端口无效（须是 1 到 65535 之间的数）");
    EXPECT_TRUE(ProgramUser::Confirm(*box));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->window) || !IsWindowVisible(box->window); }, 10s));

    EXPECT_EQ(ConfirmLoadingMessages(user).size(), 2U);
    const std::optional<MessageBoxSeen> unreachable = WaitForBoxTitled(user, "Tarvix网络");
    ASSERT_TRUE(unreachable) << "no box about the site";
    // Named with the port it is asked on, HTTP's own when the site names none.
    EXPECT_EQ(unreachable->text, UnreachableMessage(kCompiledInSite + ":80")) << "the compiled-in site";
    EXPECT_TRUE(ProgramUser::Confirm(*unreachable));
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
}

// Starts the program, chooses the first template and presses 保存 (under Wine no page makes a
// picture, so the picture saved is empty); returns the box the save shows, confirmed.
std::optional<MessageBoxSeen> SaveTheFirstTemplate() {
    ProgramUser user(programPath);
    if (!user.Started()) return std::nullopt;
    ConfirmLoadingMessages(user);
    const HWND main = WaitForMainWindow(user);
    if (main == nullptr || !WaitForTheCatalogue(main)) return std::nullopt;
    const HWND combo = ChildAt(main, "ComboBox", ClientCorner("组合框1"));
    const HWND save = ChildAt(main, "Button", ClientCorner("按钮3"));
    if (save == nullptr) return std::nullopt;
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    PostMessageW(save, BM_CLICK, 0, 0);
    std::optional<MessageBoxSeen> box = WaitForBoxTitled(user, "保存提示");
    if (box) ProgramUser::Confirm(*box);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
    return box;
}

const std::string kFirstTemplateFile = "【" + std::string(kSiteTemplates[0]) + "】.gif";

TEST(ProgramEndToEnd, AWritableProgramFolderTakesTheSave) {
    PublishVersionRecord("官方版本：1.0←\r\n");
    const fs::path saved = ProgramFolder() / fs::u8path(kFirstTemplateFile);
    fs::remove(saved);
    const std::optional<MessageBoxSeen> box = SaveTheFirstTemplate();
    ASSERT_TRUE(box) << "no save box";
    EXPECT_EQ(box->text, "成功保存在当前目录。请查看。");
    EXPECT_TRUE(fs::exists(saved));
    fs::remove(saved);
}

// Run with the program in a read-only folder (ProgramEndToEndReadOnlyFolder): the save lands in
// Plakaru among the user's pictures, made for it, and the box names the file it went to.
TEST(ProgramEndToEndReadOnly, TheSaveLandsInThePicturesFolder) {
    PublishVersionRecord("官方版本：1.0←\r\n");
    const std::wstring probe = (ProgramFolder() / "probe.tmp").wstring();
    const HANDLE probeFile =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const bool takesFiles = probeFile != INVALID_HANDLE_VALUE;
    if (takesFiles) CloseHandle(probeFile);
    ASSERT_FALSE(takesFiles)
        << "the program's folder takes files: run this through ProgramEndToEndReadOnlyFolder";
    const fs::path pictures = fs::path(KnownFolder(FOLDERID_Pictures)) / "Plakaru";
    ASSERT_FALSE(fs::exists(pictures)) << "a Plakaru folder is left in the pictures folder: " << pictures;

    const std::optional<MessageBoxSeen> box = SaveTheFirstTemplate();

    const bool saved = fs::exists(pictures / fs::u8path(kFirstTemplateFile));
    std::error_code error;
    fs::remove_all(pictures, error);
    ASSERT_TRUE(box) << "no save box";
    EXPECT_EQ(box->text, "已保存：" + Utf8(pictures.wstring()) + "\\" + kFirstTemplateFile);
    EXPECT_TRUE(saved);
}

TEST(ProgramEndToEndReadOnly, APicturesFolderThatCannotBeMadeFailsTheSave) {
    PublishVersionRecord("官方版本：1.0←\r\n");
    const fs::path pictures = fs::path(KnownFolder(FOLDERID_Pictures)) / "Plakaru";
    ASSERT_FALSE(fs::exists(pictures)) << "a Plakaru folder is left in the pictures folder: " << pictures;
    // A file where the folder must go.
    const PlacedFile blocking(pictures, "not a folder");

    const std::optional<MessageBoxSeen> box = SaveTheFirstTemplate();

    // The program folder's refusal is the reason, and 另存为… the way out.
    ASSERT_TRUE(box) << "no save box";
    EXPECT_TRUE(box->text.starts_with("保存失败：无法写入文件夹\r\n")) << box->text;
    EXPECT_TRUE(box->text.find("\r\n原因：没有写入这个文件夹的权限\r\n") != std::string::npos ||
                box->text.find("\r\n原因：这个文件夹所在的磁盘是只读的\r\n") != std::string::npos)
        << box->text;
    EXPECT_TRUE(box->text.ends_with("\r\n可以右键点击图片，选择“另存为…”，保存到别的文件夹。")) << box->text;
    EXPECT_FALSE(fs::exists(ProgramFolder() / fs::u8path(kFirstTemplateFile)));
}

}  // namespace
}  // namespace plakaru::testing

namespace plakaru::testing {
namespace {

// Places the settings file that names the demo site before each test and removes it after, so
// a test that puts a file of its own in its place leaves none behind for the next.
class SiteSettingsForEachTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { settings_.emplace(); }
    void OnTestEnd(const ::testing::TestInfo&) override { settings_.reset(); }

private:
    std::optional<SiteSettingsFile> settings_;
};

}  // namespace
}  // namespace plakaru::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (plakaru::testing::SiteSettingsFile::Site().empty()) {
        std::fprintf(stderr, "plakaru_e2e_tests: no PLAKARU_E2E_SITE: run it through with_demo_site.sh\n");
        return 2;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new plakaru::testing::SiteSettingsForEachTest);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: plakaru_e2e_tests PROGRAM VERSION_RECORD_FILE [MAKE_COMMAND]\n");
        return 2;
    }
    plakaru::testing::programPath = plakaru::testing::WindowsPath(argv[1]);
    plakaru::testing::versionRecordPath = argv[2];
    if (argc == 4) plakaru::testing::makeCommandPath = plakaru::testing::WindowsPath(argv[3]);
    return RUN_ALL_TESTS();
}
