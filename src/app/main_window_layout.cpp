// `MainWindow`: the picture on the left; template chooser, the four text lines with their
// buttons and the version panel on the right; hidden workers beyond the client area.

#include "app/layouts.h"
#include "platform/context.h"

namespace plakaru::app {

using platform::Align;
using platform::Border;
using platform::ControlKind;
using platform::Cursor;
using platform::Font;
using platform::Rgb;

namespace {

constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kSilver{192, 192, 192};
constexpr Rgb kWhite{255, 255, 255};
constexpr int kNormal = 400;
constexpr int kBold = 700;
constexpr std::string_view kTextGroup = "分组框1";
constexpr std::string_view kVersionGroup = "分组框2";
// Enter in any of the four lines presses it, as a dialog's default button.
constexpr std::string_view kGenerateButton = "按钮1";

std::vector<platform::ControlRow> PictureSide() {
    return {
        {.name = "图片框1",
         .kind = ControlKind::PictureBox,
         .geometry = {0, 0, 496, 560},
         .border = Border::Single,
         // A tab stop, so that the menu key reaches its menu from the keyboard.
         .tabStop = true,
         .picture = kSamplePhotoResource,
         .pictureMenu = true,
         .accessibleName = "图片",
         .accessibleDescription = "没有图片",
         .announced = true},
        {.name = "图片框2",
         .kind = ControlKind::PictureBox,
         .geometry = {128, 119, 136, 49},
         .border = Border::None,
         .visible = false,
         .picture = kBusyResource,
         .accessibleName = "正在读取图片"},
    };
}

std::vector<platform::ControlRow> ChooserSide() {
    return {
        {.name = "标签1",
         .kind = ControlKind::Label,
         .geometry = {496, 0, 280, 32},
         .text = "所有图片均采集问网络|大家免费使用",
         .textColor = kBlue,
         .font = Font{16, kBold},
         .border = Border::Single},
        {.name = "标签13", .kind = ControlKind::Label, .geometry = {498, 32, 16, 24}, .text = "→"},
        {.name = "组合框1",
         .kind = ControlKind::ComboBox,
         .geometry = {517, 33, 259, 20},
         .textColor = kRed,
         .background = kSilver,
         .font = Font{14, kBold, "宋体"},
         .cursor = Cursor::SizeVertical,
         .tabStop = true,
         .items = {"<请选择你要使用的图片>"}},
        {.name = "分组框1",
         .kind = ControlKind::GroupBox,
         .geometry = {496, 56, 288, 216},
         .accessibleName = "图片上的文字"},
        {.name = "分组框2",
         .kind = ControlKind::GroupBox,
         .geometry = {496, 272, 288, 288},
         .text = "官方说明"},
    };
}

// The buttons' access keys: 生成, 保存, the read button and 检测最新版本 keep the captions
// they were given, so their keys work unseen (Alt+G, Alt+S, Alt+R, Alt+V); 所有模板… shows its
// own.
std::vector<platform::ControlRow> TextLines() {
    constexpr auto label = ControlKind::Label;
    constexpr auto edit = ControlKind::EditBox;
    constexpr auto button = ControlKind::Button;
    return {
        {.name = "标签2",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {8, 32, 56, 16},
         .text = "文字一："},
        {.name = "编辑框1",
         .kind = edit,
         .parent = kTextGroup,
         .geometry = {55, 33, 128, 16},
         .text = "Tarvix网络",
         .tabStop = true,
         .enterPresses = kGenerateButton},
        {.name = "标签3",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {8, 56, 56, 16},
         .text = "文字二："},
        {.name = "编辑框2",
         .kind = edit,
         .parent = kTextGroup,
         .geometry = {56, 56, 128, 16},
         .text = "联系QQ：10001",
         .tabStop = true,
         .enterPresses = kGenerateButton},
        {.name = "标签4",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {8, 80, 56, 16},
         .text = "文字三："},
        {.name = "编辑框3",
         .kind = edit,
         .parent = kTextGroup,
         .geometry = {56, 80, 128, 16},
         .text = "我永远支持你",
         .tabStop = true,
         .enterPresses = kGenerateButton},
        {.name = "标签5",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {8, 104, 56, 16},
         .text = "文字四："},
        {.name = "编辑框4",
         .kind = edit,
         .parent = kTextGroup,
         .geometry = {56, 104, 128, 16},
         .text = "YES!Tarvix工作室",
         .tabStop = true,
         .enterPresses = kGenerateButton},
        {.name = "按钮5",
         .kind = button,
         .parent = kTextGroup,
         .geometry = {186, 29, 96, 96},
         .text = "加|图|点\r\n载|片|击\r\n失|读|我\r\n败|取|即\r\n？|错|可\r\n|误|\r\n",
         .font = Font{14, kNormal},
         .tabStop = true,
         .accessKey = 'R',
         .accessKeyShown = false},
        {.name = "按钮1",
         .kind = button,
         .parent = kTextGroup,
         .geometry = {16, 121, 104, 31},
         .text = "生成",
         .cursor = Cursor::PointingHand,
         .tabStop = true,
         .accessKey = 'G',
         .accessKeyShown = false},
        {.name = "按钮3",
         .kind = button,
         .parent = kTextGroup,
         .geometry = {120, 120, 56, 32},
         .text = "保存",
         .tabStop = true,
         .accessKey = 'S',
         .accessKeyShown = false},
        // Every template at once: in the free space beside 保存, under the read button.
        {.name = kAllTemplatesButton,
         .kind = button,
         .parent = kTextGroup,
         .geometry = {186, 128, 96, 24},
         .text = "所有模板…",
         .tabStop = true,
         .accessKey = 'T'},
        {.name = "时钟2", .kind = ControlKind::Timer, .parent = kTextGroup, .geometry = {248, 152, 0, 0}},
        {.name = "标签6",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {12, 155, 220, 20},
         .text = "文字行数,实际请参考图片。",
         .font = Font{16, kBold},
         .wordWrap = true},
        {.name = "标签12",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {4, 179, 48, 16},
         .text = "共获取："},
        {.name = "标签_图片数量",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {49, 179, 24, 16},
         .text = "0",
         .textColor = kRed,
         .font = Font{12, kBold}},
        {.name = "标签14",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {69, 179, 38, 16},
         .text = "张图片"},
        {.name = "标签15",
         .kind = label,
         .parent = kTextGroup,
         .geometry = {16, 196, 240, 16},
         .text = "————当前无法获取图片……等待——",
         .announced = true},
    };
}

std::vector<platform::ControlRow> VersionPanel() {
    constexpr auto label = ControlKind::Label;
    return {
        {.name = "标签7",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {8, 16, 80, 16},
         .text = "官方最新版本："},
        {.name = "标签_官方版本",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {88, 16, 24, 16},
         .text = "0.0",
         .textColor = kRed},
        {.name = "标签8",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {120, 16, 64, 16},
         .text = "本软件版本："},
        {.name = "标签_当前版本",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {192, 16, 24, 16},
         .text = kProgramVersion,
         .textColor = kRed},
        {.name = "标签10",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {8, 32, 85, 16},
         .text = "官方软件公告："},
        {.name = "编辑框_公告",
         .kind = ControlKind::EditBox,
         .parent = kVersionGroup,
         .geometry = {8, 56, 267, 72},
         .textColor = kMagenta,
         .background = kWhite,
         .font = Font{14, kNormal},
         .readOnly = true,
         .multiLine = true,
         .verticalScrollBar = true,
         .tabStop = true},
        {.name = "标签9",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {8, 136, 80, 16},
         .text = "更新内容：↓"},
        {.name = "编辑框_更新内容",
         .kind = ControlKind::EditBox,
         .parent = kVersionGroup,
         .geometry = {7, 152, 266, 64},
         .align = Align::Center,
         .readOnly = true,
         .multiLine = true,
         .verticalScrollBar = true,
         .tabStop = true},
        {.name = "标签11",
         .kind = label,
         .parent = kVersionGroup,
         .geometry = {44, 225, 225, 16},
         .text = "?投稿素材?-想要更多素材↓点击",
         .font = Font{14, kBold}},
        {.name = "按钮4",
         .kind = ControlKind::Button,
         .parent = kVersionGroup,
         .geometry = {8, 244, 88, 32},
         .text = "检测最新版本",
         .tabStop = true,
         .accessKey = 'V',
         .accessKeyShown = false},
    };
}

// Shown, working controls that lie beyond the right or bottom edge of the client area.
std::vector<platform::ControlRow> HiddenWorkers() {
    return {
        {.name = "超文本浏览框1",
         .kind = ControlKind::Browser,
         .geometry = {792, 120, 424, 144},
         .tabStop = true,
         .accessibleName = "生成网页"},
        {.name = "编辑框_地址",
         .kind = ControlKind::EditBox,
         .geometry = {816, 152, 40, 16},
         .tabStop = true,
         .accessibleName = "模板地址"},
        {.name = "按钮2",
         .kind = ControlKind::Button,
         .geometry = {816, 448, 56, 48},
         .text = "读取",
         .tabStop = true},
        {.name = "时钟1", .kind = ControlKind::Timer, .geometry = {904, 344, 0, 0}},
        {.name = "超级列表框1",
         .kind = ControlKind::ReportList,
         .geometry = {-24, 688, 784, 168},
         .background = kWhite,
         .tabStop = true,
         .columns = {{"id", 50}, {"标题", 200}, {"地址", 300}},
         .accessibleName = "模板目录"},
    };
}

}  // namespace

// Joins the five groups of rows into one flat list under the window's own data. The window starts
// invisible because the loading hand-off shows it later, and because the start-up code takes a
// hidden main window to mean that the hand-off has not happened yet. If it began visible, closing
// the loading window early would no longer end the program.
platform::WindowLayout MainWindowLayout() {
    // The two sizes belong together: 789 + 2 x 3 = 795 in width and 567 + 2 x 3 + 19 = 592 in
    // height. Change them as a pair.
    platform::WindowLayout layout{
        .name = kMainWindow,
        .caption = "Tarvix<Plakaru>",
        .outer = {50, 50, 795, 592},
        // A classic fixed frame is 3 px on each side with a 19 px caption bar, so this client
        // area makes the outer size 795 x 592.
        .client = {0, 0, 789, 567},
        .frame = platform::Frame::FixedWithCaption,
        .visible = false,
        .icon = kIconResource,
        .controls = {},
    };
    // A braced list is evaluated and walked from left to right, so the rows keep this order and
    // the group boxes from ChooserSide stand ahead of the rows that name them as parent.
    for (auto part : {PictureSide(), ChooserSide(), TextLines(), VersionPanel(), HiddenWorkers()}) {
        layout.controls.insert(layout.controls.end(), part.begin(), part.end());
    }
    return layout;
}

}  // namespace plakaru::app
