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
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <set>

#include "app/layouts.h"
#include "layout_expectations/expected_layout.h"
#include "platform/context.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/picture_box.h"
#include "qt_test_support.h"

namespace plakaru::testing {
namespace {

using layout::ExpectedControl;
using layout::kBeyond;
using layout::kControls;
using layout::kEdit;
using layout::kHidden;
using layout::kTab;
using layout::L;
using layout::M;
using platform::ControlKind;
using platform::qt::PictureBox;

QColor ToQColor(const layout::Colour& c) {
    return QColor(c.r, c.g, c.b);
}
QRect ToQRect(const layout::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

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
        case ControlKind::ThumbnailGrid:
            return qobject_cast<QListWidget*>(object);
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
    for (const ExpectedControl& e : kControls) {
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
        EXPECT_EQ(widget->geometry(), ToQRect(e.rect));
        EXPECT_EQ(widget->parentWidget()->objectName(), Q(e.parent.empty() ? e.window : e.parent));
        EXPECT_EQ(form.GetText({e.window, e.name}), Gbk(e.text));
        // What the user sees is the described text, line breaks as Qt shows them.
        EXPECT_EQ(ShownText(widget), Q(ShownCaption(e)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_EQ(widget->isHidden(), (e.flags & kHidden) != 0);
        // Tab stops only where the user sees the focus: neither the hidden browser nor any
        // working control beyond the window's edges is a stop, as on Windows.
        EXPECT_EQ((widget->focusPolicy() & Qt::TabFocus) != 0,
                  (e.flags & kTab) != 0 && (e.flags & kBeyond) == 0);
        if (const auto text = layout::ShownTextColour(e)) {
            EXPECT_EQ(widget->palette().color(TextRole(e.kind)), ToQColor(*text));
        }
        if (const auto background = layout::ShownBackground(e)) {
            EXPECT_EQ(widget->palette().color(BackgroundRole(e.kind)), ToQColor(*background));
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
    EXPECT_EQ(form.ItemText({M, "组合框1"}, 0), Gbk(layout::kComboFirstItem));
    EXPECT_EQ(combo->itemText(0), Q(layout::kComboFirstItem));
    EXPECT_EQ(combo->font().families().front(), Q(layout::kFontFace));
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
    ASSERT_EQ(list->columnCount(), static_cast<int>(std::size(layout::kListColumns)));
    for (int i = 0; i < list->columnCount(); ++i) {
        EXPECT_EQ(list->headerItem()->text(i), Q(layout::kListColumns[i].heading));
        EXPECT_EQ(list->columnWidth(i), layout::kListColumns[i].width);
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
    const auto& mainFrame = layout::kMainWindowFrame;
    const auto& loadingFrame = layout::kLoadingWindowFrame;
    EXPECT_EQ(main->size(), QSize(mainFrame.client.width, mainFrame.client.height));
    EXPECT_EQ(main->minimumSize(), main->maximumSize());
    EXPECT_FALSE(main->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(main->windowTitle(), Q(mainFrame.title));
    EXPECT_EQ(form.GetText({M, {}}), Text(mainFrame.title));
    EXPECT_FALSE(main->windowIcon().isNull());
    EXPECT_EQ(main->windowIcon().availableSizes().value(0), QSize(48, 48));
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->pos(), QPoint(mainFrame.outer.x, mainFrame.outer.y));

    EXPECT_EQ(loading->size(), QSize(loadingFrame.client.width, loadingFrame.client.height));
    EXPECT_TRUE(loading->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_TRUE(loading->windowTitle().isEmpty());
    EXPECT_TRUE(loading->windowIcon().isNull());
}

}  // namespace
}  // namespace plakaru::testing
