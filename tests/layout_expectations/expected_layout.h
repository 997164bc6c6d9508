#pragma once
// Both windows as the product describes them, control by control, written out apart from the
// layout rows so a typo in a row, a missing control or a setting a backend drops all fail. The
// Qt and the Windows layout tests compare their real controls with this one table.

#include <optional>
#include <string>
#include <string_view>

#include "app/layouts.h"
#include "platform/context.h"

namespace plakaru::testing::layout {

using platform::ControlKind;

// kBeyond: a working control that lies beyond the window's edges, where the user never sees it.
enum Flags : unsigned { kTab = 1, kHidden = 2, kBeyond = 4 };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Colour {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

struct ExpectedControl {
    std::string_view window;
    std::string_view name;
    ControlKind kind;
    std::string_view parent;  // empty: the client area
    Rect rect;
    std::string_view text;  // UTF-8; the program's texts are its GBK bytes
    unsigned flags = 0;
    std::optional<Colour> textColour{};  // none: the kind's default
    std::optional<Colour> background{};  // none: the kind's default
    int pixels = 12;                     // font height in pixels
    int weight = 400;
};

inline constexpr auto M = kMainWindow;
inline constexpr auto L = kLoadingWindow;
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kMagenta{255, 0, 255};
inline constexpr Colour kSilver{192, 192, 192};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlack{0, 0, 0};

inline constexpr auto kLabel = ControlKind::Label;
inline constexpr auto kEdit = ControlKind::EditBox;
inline constexpr auto kButton = ControlKind::Button;

inline constexpr ExpectedControl kControls[] = {
    // A tab stop, unlike the other picture boxes: the menu key opens its menu from the keyboard.
    {M, "图片框1", ControlKind::PictureBox, "", {0, 0, 496, 560}, "", kTab},
    {M, "图片框2", ControlKind::PictureBox, "", {128, 119, 136, 49}, "", kHidden},
    {M, "标签1", kLabel, "", {496, 0, 280, 32}, "所有图片均采集问网络|大家免费使用", 0, kBlue, {}, 16, 700},
    {M, "标签13", kLabel, "", {498, 32, 16, 24}, "→"},
    {M, "组合框1", ControlKind::ComboBox, "", {517, 33, 259, 20}, "", kTab, kRed, kSilver, 14, 700},
    {M, "分组框1", ControlKind::GroupBox, "", {496, 56, 288, 216}, ""},
    {M, "分组框2", ControlKind::GroupBox, "", {496, 272, 288, 288}, "官方说明"},
    {M, "标签2", kLabel, "分组框1", {8, 32, 56, 16}, "文字一："},
    {M, "编辑框1", kEdit, "分组框1", {55, 33, 128, 16}, "Tarvix网络", kTab},
    {M, "标签3", kLabel, "分组框1", {8, 56, 56, 16}, "文字二："},
    {M, "编辑框2", kEdit, "分组框1", {56, 56, 128, 16}, "联系QQ：10001", kTab},
    {M, "标签4", kLabel, "分组框1", {8, 80, 56, 16}, "文字三："},
    {M, "编辑框3", kEdit, "分组框1", {56, 80, 128, 16}, "我永远支持你", kTab},
    {M, "标签5", kLabel, "分组框1", {8, 104, 56, 16}, "文字四："},
    {M, "编辑框4", kEdit, "分组框1", {56, 104, 128, 16}, "YES!Tarvix工作室", kTab},
    {M,
     "按钮5",
     kButton,
     "分组框1",
     {186, 29, 96, 96},
     "加|图|点\r\n载|片|击\r\n失|读|我\r\n败|取|即\r\n？|错|可\r\n|误|\r\n",
     kTab,
     {},
     {},
     14,
     400},
    {M, "按钮1", kButton, "分组框1", {16, 121, 104, 31}, "生成", kTab},
    {M, "按钮3", kButton, "分组框1", {120, 120, 56, 32}, "保存", kTab},
    {M, "按钮_所有模板", kButton, "分组框1", {186, 128, 96, 24}, "所有模板…", kTab},
    {M, "时钟2", ControlKind::Timer, "分组框1", {}, ""},
    {M, "标签6", kLabel, "分组框1", {12, 155, 220, 20}, "文字行数,实际请参考图片。", 0, {}, {}, 16, 700},
    {M, "标签12", kLabel, "分组框1", {4, 179, 48, 16}, "共获取："},
    {M, "标签_图片数量", kLabel, "分组框1", {49, 179, 24, 16}, "0", 0, kRed, {}, 12, 700},
    {M, "标签14", kLabel, "分组框1", {69, 179, 38, 16}, "张图片"},
    {M, "标签15", kLabel, "分组框1", {16, 196, 240, 16}, "————当前无法获取图片……等待——"},
    {M, "标签7", kLabel, "分组框2", {8, 16, 80, 16}, "官方最新版本："},
    {M, "标签_官方版本", kLabel, "分组框2", {88, 16, 24, 16}, "0.0", 0, kRed},
    {M, "标签8", kLabel, "分组框2", {120, 16, 64, 16}, "本软件版本："},
    {M, "标签_当前版本", kLabel, "分组框2", {192, 16, 24, 16}, "1.0", 0, kRed},
    {M, "标签10", kLabel, "分组框2", {8, 32, 85, 16}, "官方软件公告："},
    {M, "编辑框_公告", kEdit, "分组框2", {8, 56, 267, 72}, "", kTab, kMagenta, kWhite, 14, 400},
    {M, "标签9", kLabel, "分组框2", {8, 136, 80, 16}, "更新内容：↓"},
    {M, "编辑框_更新内容", kEdit, "分组框2", {7, 152, 266, 64}, "", kTab},
    {M, "标签11", kLabel, "分组框2", {44, 225, 225, 16}, "?投稿素材?-想要更多素材↓点击", 0, {}, {}, 14, 700},
    {M, "按钮4", kButton, "分组框2", {8, 244, 88, 32}, "检测最新版本", kTab},
    {M, "超文本浏览框1", ControlKind::Browser, "", {792, 120, 424, 144}, "", kTab | kBeyond},
    {M, "编辑框_地址", kEdit, "", {816, 152, 40, 16}, "", kTab | kBeyond},
    {M, "按钮2", kButton, "", {816, 448, 56, 48}, "读取", kTab | kBeyond},
    {M, "时钟1", ControlKind::Timer, "", {}, ""},
    {M, "超级列表框1", ControlKind::ReportList, "", {-24, 688, 784, 168}, "", kTab | kBeyond, {}, kWhite},
    {L, "图片框1", ControlKind::PictureBox, "", {0, 0, 155, 18}, ""},
    {L, "时钟1", ControlKind::Timer, "", {}, ""},
    {L, "按钮1", kButton, "", {-8, 88, 64, 24}, "", kTab | kBeyond},
};

// The text colour a control shows when its row sets none: labels and edit fields draw black;
// other kinds keep the platform's own. Edit fields have a white background by default.
inline std::optional<Colour> ShownTextColour(const ExpectedControl& e) {
    if (e.textColour) return e.textColour;
    if (e.kind == kLabel || e.kind == kEdit) return kBlack;
    return std::nullopt;
}
inline std::optional<Colour> ShownBackground(const ExpectedControl& e) {
    if (e.background) return e.background;
    if (e.kind == kEdit) return kWhite;
    return std::nullopt;
}

// The caption as the control holds it on screen (UTF-8): its text, and for the one button whose
// caption shows its access key, the key after it with the platforms' mnemonic mark: "(&T)".
// The described captions show none.
inline std::string ShownCaption(const ExpectedControl& e) {
    if (e.window == M && e.name == app::kAllTemplatesButton) return "所有模板(&T)…";
    return std::string(e.text);
}

// The report list's columns: heading and width in pixels.
struct ExpectedColumn {
    std::string_view heading;
    int width;
};
inline constexpr ExpectedColumn kListColumns[] = {{"id", 50}, {"标题", 200}, {"地址", 300}};

inline constexpr std::string_view kComboFirstItem = "<请选择你要使用的图片>";
inline constexpr std::string_view kFontFace = "宋体";

// The windows themselves.
struct ExpectedWindow {
    std::string_view name;
    Rect outer;   // position and size of the frame, where the layout fixes them
    Rect client;  // client area size (x, y unused)
    std::string_view title;
    bool framed;
    bool shownAtCreation;
};
inline constexpr ExpectedWindow kMainWindowFrame{
    M, {50, 50, 795, 592}, {0, 0, 789, 567}, "Tarvix<Plakaru>", true, false};
inline constexpr ExpectedWindow kLoadingWindowFrame{L, {}, {0, 0, 156, 18}, "", false, true};

}  // namespace plakaru::testing::layout
