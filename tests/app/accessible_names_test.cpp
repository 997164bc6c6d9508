// What assistive technology calls each control of the windows: the names the layouts give, and
// the defaults both backends derive from the rows.

#include "platform/accessible_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/layouts.h"
#include "platform/context.h"

namespace plakaru::app {
namespace {

using platform::AccessibleName;
using platform::ControlKind;

std::string NameOf(const platform::WindowLayout& layout, std::string_view control) {
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        if (layout.controls[i].name == control) return AccessibleName(layout, i);
    }
    ADD_FAILURE() << "no control " << control;
    return {};
}

TEST(AccessibleNames, EachControlIsNamedByItsLabelItsCaptionOrItsRow) {
    const struct Row {
        std::string_view window;
        std::string_view control;
        std::string_view name;
    } rows[] = {
        // Edit boxes: the label in front of them, without its colon or arrow.
        {kMainWindow, "编辑框1", "文字一"},
        {kMainWindow, "编辑框2", "文字二"},
        {kMainWindow, "编辑框3", "文字三"},
        {kMainWindow, "编辑框4", "文字四"},
        {kMainWindow, "编辑框_公告", "官方软件公告"},
        {kMainWindow, "编辑框_更新内容", "更新内容"},
        // The worker edit box has no label in front of it: its row names it.
        {kMainWindow, "编辑框_地址", "模板地址"},
        // Buttons: their caption; the read button's three columns read downwards, one by one.
        {kMainWindow, "按钮1", "生成"},
        {kMainWindow, "按钮3", "保存"},
        {kMainWindow, "按钮5", "加载失败？ 图片读取错误 点击我即可"},
        {kMainWindow, "按钮_所有模板", "所有模板…"},
        {kMainWindow, "组合框1", "<请选择你要使用的图片>"},
        {kMainWindow, "分组框2", "官方说明"},
        {kMainWindow, "标签15", "————当前无法获取图片……等待——"},
        {kMainWindow, "图片框1", "图片"},
        {kMainWindow, "超级列表框1", "模板目录"},
        {kGalleryWindow, kGalleryGrid, "所有模板的图片"},
        {kGalleryWindow, kGalleryCancel, "取消"},
        {kLoadingWindow, "图片框1", "正在同步数据"},
    };
    const platform::WindowLayout layouts[] = {MainWindowLayout(), GalleryWindowLayout(),
                                              LoadingWindowLayout()};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.window) + "/" + std::string(row.control));
        for (const auto& layout : layouts) {
            if (layout.name == row.window) {
                EXPECT_EQ(NameOf(layout, row.control), row.name);
            }
        }
    }
}

// A control without a name is read out as "edit" or "picture", whatever it is for.
TEST(AccessibleNames, EveryControlTheUserReachesHasAName) {
    for (const auto& layout : {MainWindowLayout(), GalleryWindowLayout()}) {
        for (std::size_t i = 0; i < layout.controls.size(); ++i) {
            const platform::ControlRow& row = layout.controls[i];
            SCOPED_TRACE(std::string(layout.name) + "/" + std::string(row.name));
            if (row.kind == ControlKind::Timer) continue;
            // A status line that starts empty is named by each text it is given.
            if (row.kind == ControlKind::Label && row.announced && row.text.empty()) continue;
            EXPECT_FALSE(AccessibleName(layout, i).empty());
        }
    }
}

TEST(AccessibleNames, ACaptionReadsAsOneLine) {
    const struct Row {
        std::string_view caption;
        std::string_view line;
    } rows[] = {
        {"生成", "生成"},
        {"", ""},
        {"第一行\r\n第二行", "第一行 第二行"},
        {"第一行\n第二行\r\n", "第一行 第二行"},
        // Columns divided by "|", read down each column; a short line leaves its column's end out.
        {"a|d\r\nb|e\r\nc\r\n", "abc de"},
        {"加|图\r\n载|片\r\n|读\r\n", "加载 图片读"},
        // One line with a bar is just text.
        {"所有图片均采集问网络|大家免费使用", "所有图片均采集问网络|大家免费使用"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.caption));
        EXPECT_EQ(platform::CaptionAsOneLine(row.caption), row.line);
    }
}

// A window's announced controls speak through its status line: a window that announces
// anything has exactly one, and only labels and picture boxes announce.
TEST(AccessibleNames, AWindowThatSpeaksHasOneStatusLine) {
    for (const auto& layout : {MainWindowLayout(), GalleryWindowLayout(), LoadingWindowLayout()}) {
        SCOPED_TRACE(std::string(layout.name));
        int statusLines = 0;
        bool speaks = false;
        for (const platform::ControlRow& row : layout.controls) {
            if (!row.announced) continue;
            SCOPED_TRACE(std::string(row.name));
            speaks = true;
            EXPECT_TRUE(row.kind == ControlKind::Label || row.kind == ControlKind::PictureBox);
            if (row.kind == ControlKind::Label) ++statusLines;
        }
        EXPECT_EQ(statusLines, speaks ? 1 : 0);
    }
}

TEST(AccessibleNames, APassOfTheEventLoopIsSpokenAsOneAnnouncement) {
    const struct Row {
        const char* what;
        std::vector<std::pair<std::string_view, std::string_view>> said;  // source, text
        std::string_view spoken;
    } rows[] = {
        {"nothing said", {}, ""},
        {"one text", {{"标签15", "读取成功"}}, "读取成功"},
        {"the outcome, then what the picture shows",
         {{"标签15", "读取成功"}, {"图片框1", "【白卡】，1×1 像素"}},
         "读取成功。【白卡】，1×1 像素"},
        {"a source's later text replaces its earlier one, in the later one's place",
         {{"标签15", "正在读取"}, {"图片框1", "没有图片"}, {"标签15", "读取失败"}},
         "没有图片。读取失败"},
        {"a text that two sources give, once", {{"标签15", "读取失败"}, {"图片框1", "读取失败"}}, "读取失败"},
        {"an empty text takes back what its source said", {{"图片框1", "x"}, {"图片框1", ""}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        platform::PendingAnnouncement pending;
        for (const auto& [source, text] : row.said) pending.Add(source, text);
        EXPECT_EQ(pending.Empty(), row.spoken.empty());
        EXPECT_EQ(pending.Take(), row.spoken);
        EXPECT_TRUE(pending.Empty());
    }
}

}  // namespace
}  // namespace plakaru::app
