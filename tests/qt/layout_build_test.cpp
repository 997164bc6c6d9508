// Both windows built offscreen and compared, control by control, with the windows as the
// product describes them. The expected table is kept apart from the layout rows, so a typo in
// a row, a missing control or a setting the backend drops all fail here.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <set>

#include "app/layouts.h"
#include "platform/context.h"
#include "platform/qt/control_factory.h"
#include "platform/qt/picture_box.h"
#include "qt_test_support.h"

namespace plakaru::testing {
namespace {

using platform::ControlKind;
using platform::qt::PictureBox;

enum Flags : unsigned { kTab = 1, kHidden = 2 };

struct Expected {
    std::string_view window;
    std::string_view name;
    ControlKind kind;
    std::string_view parent;  // empty: the client area
    QRect geometry;
    std::string_view text;
    unsigned flags = 0;
    QColor textColor{};   // invalid: the kind's default
    QColor background{};  // invalid: the kind's default
    int pixels = 12;
    int weight = 400;
};

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;
constexpr auto kLabel = ControlKind::Label;
constexpr auto kEdit = ControlKind::EditBox;
constexpr auto kButton = ControlKind::Button;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kMagenta(255, 0, 255);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

const Expected kControls[] = {
    {M, "图片框1", ControlKind::PictureBox, "", {0, 0, 496, 560}, ""},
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
    {M, "超文本浏览框1", ControlKind::Browser, "", {792, 120, 424, 144}, "", kTab},
    {M, "编辑框_地址", kEdit, "", {816, 152, 40, 16}, "", kTab},
    {M, "按钮2", kButton, "", {816, 448, 56, 48}, "读取", kTab},
    {M, "时钟1", ControlKind::Timer, "", {}, ""},
    {M, "超级列表框1", ControlKind::ReportList, "", {-24, 688, 784, 168}, "", kTab, {}, kWhite},
    {L, "图片框1", ControlKind::PictureBox, "", {0, 0, 155, 18}, ""},
    {L, "时钟1", ControlKind::Timer, "", {}, ""},
    {L, "按钮1", kButton, "", {-8, 88, 64, 24}, "", kTab},
};

bool IsKind(QObject* object, ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return qobject_cast<QLabel*>(object) && !dynamic_cast<PictureBox*>(object);
        case ControlKind::EditBox:
            return qobject_cast<QLineEdit*>(object) || qobject_cast<QTextEdit*>(object);
        case ControlKind::Button:
            return qobject_cast<QPushButton*>(object);
        case ControlKind::GroupBox:
            return qobject_cast<QGroupBox*>(object);
        case ControlKind::PictureBox:
            return dynamic_cast<PictureBox*>(object);
        case ControlKind::ComboBox:
            return qobject_cast<QComboBox*>(object);
        case ControlKind::ReportList:
            return qobject_cast<QTreeWidget*>(object);
        case ControlKind::Browser:
            return qobject_cast<QWebEngineView*>(object);
        case ControlKind::Timer:
            return qobject_cast<QTimer*>(object);
    }
    return false;
}

// The palette roles a kind paints its text and its background with.
QPalette::ColorRole TextRole(ControlKind kind) {
    switch (kind) {
        case ControlKind::EditBox:
            return QPalette::Text;
        case ControlKind::Button:
        case ControlKind::ComboBox:
            return QPalette::ButtonText;
        default:
            return QPalette::WindowText;
    }
}
QPalette::ColorRole BackgroundRole(ControlKind kind) {
    switch (kind) {
        case ControlKind::EditBox:
        case ControlKind::ReportList:
            return QPalette::Base;
        case ControlKind::ComboBox:
            return QPalette::Button;
        default:
            return QPalette::Window;
    }
}

class LayoutBuild : public ::testing::Test {
protected:
    void SetUp() override {
        form.CreateWindow(app::MainWindowLayout(), {});
        form.CreateWindow(app::LoadingWindowLayout(), {});
    }
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form{browsers, "about:blank"};
};

TEST_F(LayoutBuild, EveryControlMatchesTheWindowDescription) {
    std::set<std::pair<std::string_view, std::string_view>> described;
    for (const Expected& e : kControls) {
        SCOPED_TRACE(std::string(e.window) + "/" + std::string(e.name));
        described.emplace(e.window, e.name);
        QObject* object = ControlOf<QObject>(form, e.window, e.name);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(IsKind(object, e.kind));
        if (e.kind == ControlKind::Timer) {
            EXPECT_EQ(form.TimerPeriod({e.window, e.name}), 0);  // stopped at design time
            continue;
        }
        auto* widget = static_cast<QWidget*>(object);
        EXPECT_EQ(widget->geometry(), e.geometry);
        EXPECT_EQ(widget->parentWidget()->objectName(), Q(e.parent.empty() ? e.window : e.parent));
        EXPECT_EQ(form.GetText({e.window, e.name}), Gbk(e.text));
        // What the user sees is the described text, line breaks as Qt shows them.
        EXPECT_EQ(ShownText(widget), Q(e.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_EQ(widget->isHidden(), (e.flags & kHidden) != 0);
        EXPECT_EQ((widget->focusPolicy() & Qt::TabFocus) != 0, (e.flags & kTab) != 0);
        const bool blackByDefault = e.kind == ControlKind::Label || e.kind == kEdit;
        const QColor text = e.textColor.isValid() ? e.textColor : blackByDefault ? kBlack : QColor();
        const QColor background = e.background.isValid() ? e.background : e.kind == kEdit ? kWhite : QColor();
        if (text.isValid()) {
            EXPECT_EQ(widget->palette().color(TextRole(e.kind)), text);
        }
        if (background.isValid()) {
            EXPECT_EQ(widget->palette().color(BackgroundRole(e.kind)), background);
        }
        EXPECT_EQ(widget->font().pixelSize(), e.pixels);
        EXPECT_EQ(widget->font().weight(), e.weight);
        // The face actually used can draw Chinese.
        const QString family = QFontInfo(widget->font()).family();
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            << family.toStdString();
    }
    // No control beyond the described ones.
    for (const auto& layout : {app::MainWindowLayout(), app::LoadingWindowLayout()}) {
        for (const auto& row : layout.controls)
            EXPECT_TRUE(described.contains({layout.name, row.name})) << row.name;
    }
}

TEST_F(LayoutBuild, ControlSettingsFollowTheirRows) {
    auto* combo = ControlOf<QComboBox>(form, M, "组合框1");
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(form.ItemCount({M, "组合框1"}), 1);
    EXPECT_EQ(form.ItemText({M, "组合框1"}, 0), Gbk("<请选择你要使用的图片>"));
    EXPECT_EQ(combo->itemText(0), Q("<请选择你要使用的图片>"));
    EXPECT_EQ(combo->font().families().front(), Q("宋体"));
    EXPECT_EQ(combo->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(ControlOf<QWidget>(form, M, "按钮1")->cursor().shape(), Qt::PointingHandCursor);

    auto* notice = ControlOf<QTextEdit>(form, M, "编辑框_公告");
    auto* changes = ControlOf<QTextEdit>(form, M, "编辑框_更新内容");
    ASSERT_TRUE(notice && changes);
    for (auto* multi : {notice, changes}) {
        EXPECT_TRUE(multi->isReadOnly());
        EXPECT_EQ(multi->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    EXPECT_EQ(changes->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_FALSE(ControlOf<QLineEdit>(form, M, "编辑框1")->isReadOnly());
    EXPECT_TRUE(ControlOf<QLabel>(form, M, "标签6")->wordWrap());
    EXPECT_EQ(ControlOf<QLabel>(form, M, "标签1")->frameShape(), QFrame::Box);
    EXPECT_EQ(ControlOf<QLabel>(form, M, "图片框1")->frameShape(), QFrame::Box);
    EXPECT_EQ(ControlOf<QLabel>(form, M, "图片框2")->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(ControlOf<QLabel>(form, L, "图片框1")->frameShape(), QFrame::Box);

    auto* list = ControlOf<QTreeWidget>(form, M, "超级列表框1");
    ASSERT_NE(list, nullptr);
    const std::pair<const char*, int> columns[] = {{"id", 50}, {"标题", 200}, {"地址", 300}};
    ASSERT_EQ(list->columnCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->headerItem()->text(i), Q(columns[i].first));
        EXPECT_EQ(list->columnWidth(i), columns[i].second);
    }
    EXPECT_EQ(form.RowCount({M, "超级列表框1"}), 0);
}

TEST_F(LayoutBuild, PictureBoxesStartWithTheirArtwork) {
    const struct {
        std::string_view window, box, resource;
        QSize size;
        int frames;  // a still picture reports none
    } cases[] = {
        {M, "图片框1", app::kSamplePhotoResource, {396, 515}, 0},
        {M, "图片框2", app::kBusyResource, {56, 21}, 13},
        {L, "图片框1", app::kProgressResource, {153, 16}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + std::string(c.box));
        const Bytes art = platform::qt::ResourceBytes(c.resource);
        ASSERT_FALSE(art.empty());
        EXPECT_EQ(form.GetPicture({c.window, c.box}), art);
        auto* box = ControlOf<PictureBox>(form, c.window, c.box);
        ASSERT_TRUE(box && box->Animation());
        EXPECT_EQ(box->Animation()->currentPixmap().size(), c.size);
        EXPECT_EQ(box->Animation()->frameCount(), c.frames);
        EXPECT_EQ(box->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }
    // The busy animation repeats without end; the progress bar carries no repeat instruction.
    EXPECT_EQ(ControlOf<PictureBox>(form, M, "图片框2")->Animation()->loopCount(), -1);
    EXPECT_EQ(ControlOf<PictureBox>(form, L, "图片框1")->Animation()->loopCount(), 0);
}

TEST_F(LayoutBuild, WindowsHaveTheirFramesSizesAndCaptions) {
    QWidget* main = form.WindowWidget(M);
    QWidget* loading = form.WindowWidget(L);
    ASSERT_TRUE(main && loading);
    // Fixed size: the client area of a classic fixed frame that is 795 x 592 outside.
    EXPECT_EQ(main->size(), QSize(789, 567));
    EXPECT_EQ(main->minimumSize(), main->maximumSize());
    EXPECT_FALSE(main->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(main->windowTitle(), Q("Tarvix<Plakaru>"));
    EXPECT_EQ(form.GetText({M, {}}), Text("Tarvix<Plakaru>"));
    EXPECT_FALSE(main->windowIcon().isNull());
    EXPECT_EQ(main->windowIcon().availableSizes().value(0), QSize(48, 48));
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->pos(), QPoint(50, 50));

    EXPECT_EQ(loading->size(), QSize(156, 18));
    EXPECT_TRUE(loading->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_TRUE(loading->windowTitle().isEmpty());
    EXPECT_TRUE(loading->windowIcon().isNull());
}

}  // namespace
}  // namespace plakaru::testing
