// The 64-bit program (the same build as plakaru.exe, with the test site's port compiled in) against the
// demo site on loopback, used as a person would: both loading messages confirmed, the main window
// read, and the expiry box when the site publishes another version. Started by with_demo_site.sh with
// the site already listening on the program's compiled-in port: plakaru_e2e_tests PROGRAM
// VERSION_RECORD_FILE.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "window_user.h"
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layout_expectations/expected_layout.h"

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

std::wstring programPath;
std::string versionRecordPath;  // as the demo site reads it (Unix)

constexpr auto kPatience = 60s;
constexpr std::string_view kFirstBox = "初始完成-点击确认-开始同步所需数据";
constexpr std::string_view kSecondBox = "同步信息完成-马上进入";

// The demo site's templates, in the order its catalogue lists them.
constexpr std::string_view kSiteTemplates[] = {"白卡举牌", "红板举牌", "粉笔小黑板", "纸箱牌", "闪光灯牌"};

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

TEST(ProgramEndToEnd, ShowsTheCatalogueAndTheVersionPanelThenEndsWhenClosed) {
    PublishVersionRecord(
        "官方版本：1.0←\r\n官方公告：演示公告←\r\n更新内容：五款模板←\r\n下载地址：http://dl.test/←\r\n");
    ProgramUser user(programPath);
    ASSERT_TRUE(user.Started()) << Utf8(programPath) << " did not start";

    EXPECT_EQ(ConfirmLoadingMessages(user),
              (std::vector<std::string>{std::string(kFirstBox), std::string(kSecondBox)}));

    const HWND main =
        user.WaitForWindow([](HWND w) { return TextOf(w) == layout::kMainWindowFrame.title; }, kPatience);
    ASSERT_NE(main, nullptr) << "no main window";

    // The catalogue: one list row per template, and the combo box offering each after its prompt.
    const HWND list = ChildAt(main, "SysListView32", ClientCorner("超级列表框1"));
    const HWND combo = ChildAt(main, "ComboBox", ClientCorner("组合框1"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(WaitUntil(
        [&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == std::ssize(kSiteTemplates); }, kPatience));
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

    // The version panel, from the site's record.
    EXPECT_EQ(TextOf(ChildAt(main, "Static", ClientCorner("标签_官方版本"))), "1.0");
    EXPECT_EQ(TextOf(ChildAt(main, "Edit", ClientCorner("编辑框_公告"))), "演示公告");
    EXPECT_EQ(TextOf(ChildAt(main, "Edit", ClientCorner("编辑框_更新内容"))), "五款模板");

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(user.WaitForExit(kPatience), std::optional<DWORD>(0));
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

}  // namespace
}  // namespace plakaru::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: plakaru_e2e_tests PROGRAM VERSION_RECORD_FILE\n");
        return 2;
    }
    plakaru::testing::programPath = plakaru::testing::WindowsPath(argv[1]);
    plakaru::testing::versionRecordPath = argv[2];
    return RUN_ALL_TESTS();
}
