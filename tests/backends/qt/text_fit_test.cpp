// Every caption, label and typed line of both windows shows whole: the lines of the font each
// control really draws with (after face fallback, glyph by glyph) fit the part of the control
// its text is drawn in, with the program's skin attached and without it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include "app/layouts.h"
#include "platform/context.h"
#include "backends/posix/memory_module_loader.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/picture_box.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_message_boxes.h"
#include "qt_test_support.h"
#include "skin/embedded_skin.h"
#include "skin/skin_api.h"
#include "text/system_texts.h"

namespace plakaru::testing {
namespace {

// Latin with descenders, full-width punctuation and Chinese: every kind of glyph a user types.
const QString kProbe = QStringLiteral("YES!Tarvix工作室g_jpqy？（）");

// The height one line of `text` takes in `font`: the face's own line height, or more where a
// glyph comes from a taller fallback face.
int LineHeight(const QFontMetrics& metrics, const QString& text) {
    return std::max(metrics.height(), metrics.boundingRect(text).height());
}

// The height the lines of `text` take when laid out in `width` (word wrap) or line by line.
int TextHeight(const QFont& font, const QString& text, int width, bool wrap) {
    const QFontMetrics metrics(font);
    if (!wrap) {
        QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();  // as captions are drawn
        int height = 0;
        for (const QString& line : lines) height += LineHeight(metrics, line);
        return height;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(static_cast<int>(std::ceil(layout.boundingRect().height())),
                    lines * LineHeight(metrics, text));
}

struct Need {
    QRect content;  // where the control draws its text, in its own coordinates
    QString text;
    bool wrap = false;
};

// The text area of a text control and the text it holds; nullopt for controls without text.
std::optional<Need> TextArea(QWidget* widget) {
    QStyle* style = widget->style();
    if (dynamic_cast<platform::qt::PictureBox*>(widget) != nullptr) return std::nullopt;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const int margin = label->margin();
        return Need{label->contentsRect().adjusted(margin, margin, -margin, -margin), label->text(),
                    label->wordWrap()};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // As QLineEdit::initStyleOption fills it.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (edit->isReadOnly()) option.state |= QStyle::State_ReadOnly;
        option.features = QStyleOptionFrame::None;
        QRect area = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        area = area.marginsRemoved(edit->textMargins());
        return Need{area, edit->text().isEmpty() ? kProbe : edit->text()};
    }
    if (auto* multi = qobject_cast<QTextEdit*>(widget)) {
        // Scrolls; at least one whole line shows.
        const int margin = static_cast<int>(std::ceil(multi->document()->documentMargin()));
        return Need{multi->viewport()->rect().adjusted(margin, margin, -margin, -margin), kProbe};
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect area = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return Need{area, button->text().isEmpty() ? kProbe : button->text()};
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        const QRect area =
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return Need{area, combo->currentText()};
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title().isEmpty()) return std::nullopt;
        // The title is drawn across the box's top edge, unclipped, in the room between the top
        // of the box and the first control the box holds.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = group->alignment();
        const QRect title =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        int firstChild = group->height();
        for (auto* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            firstChild = std::min(firstChild, child->geometry().top());
        return Need{QRect(title.left(), 0, title.width(), firstChild), group->title()};
    }
    return std::nullopt;
}

// Checks every text control of the two windows; returns how many it checked.
int ExpectEveryTextFits(const platform::qt::QtForm& form) {
    int checked = 0;
    for (std::string_view window : {kMainWindow, kLoadingWindow}) {
        QWidget* top = form.WindowWidget(window);
        EXPECT_NE(top, nullptr);
        if (top == nullptr) continue;
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (widget->objectName().isEmpty()) continue;  // parts of a control, not controls
            widget->ensurePolished();
            const std::optional<Need> need = TextArea(widget);
            if (!need) continue;
            ++checked;
            SCOPED_TRACE(std::string(window) + "/" + widget->objectName().toStdString() + " in " +
                         QFontInfo(widget->font()).family().toStdString() + " " +
                         std::to_string(widget->font().pixelSize()) + " px");
            const int height = TextHeight(widget->font(), need->text, need->content.width(), need->wrap);
            EXPECT_LE(height, need->content.height()) << need->text.toStdString();
        }
    }
    return checked;
}

class TextFit : public ::testing::Test {
protected:
    void SetUp() override {
        form.CreateWindow(app::MainWindowLayout(), {});
        form.CreateWindow(app::LoadingWindowLayout(), {});
    }
    void TearDown() override {
        // The skin is the whole application's look: later tests start from the plain one.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(palette_);
        loader_.Unload();
    }
    void AttachSkin() {
        ASSERT_TRUE(loader_.Load(Bytes(skin::EmbeddedSkinLibrary())));
        const auto attach = reinterpret_cast<skin::AttachFunction>(loader_.GetExport(skin::kAttachExport));
        ASSERT_NE(attach, nullptr);
        const std::string_view data = skin::EmbeddedSkinData();
        ASSERT_EQ(attach(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                         nullptr, 0, 0, 0),
                  skin::kAttached);
    }

    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form{browsers, "about:blank"};

private:
    QPalette palette_ = QApplication::palette();
    platform::MemoryModuleLoader loader_;
};

TEST_F(TextFit, EveryTextShowsWholeInThePlainLook) {
    EXPECT_GE(ExpectEveryTextFits(form), 30);
}

TEST_F(TextFit, EveryTextShowsWholeWithTheSkin) {
    AttachSkin();
    EXPECT_GE(ExpectEveryTextFits(form), 30);
}

// The status line shows whole whatever it says at run time, in both looks: one line as wide
// as the label at most (a caption that does not wrap is cut at the label's edge).
TEST_F(TextFit, EveryStatusLineTextShowsWhole) {
    const std::string_view statuses[] = {
        texts::kStatusPageLoaded,      texts::kStatusReading,         texts::kStatusRead,
        texts::kStatusReadNoTemplate,  texts::kStatusReadUnreachable, texts::kStatusReadNoPicture,
        texts::kStatusReadNotAPicture, texts::kStatusBrowserReopened};
    auto* label = form.WindowWidget(kMainWindow)->findChild<QLabel*>(QStringLiteral("标签15"));
    ASSERT_NE(label, nullptr);
    for (const bool skinned : {false, true}) {
        if (skinned) AttachSkin();
        for (const std::string_view status : statuses) {
            SCOPED_TRACE(std::string(skinned ? "skinned: " : "plain: ") + std::string(status));
            form.SetText({kMainWindow, "标签15"}, Text(status));
            label->ensurePolished();
            const std::optional<Need> need = TextArea(label);
            ASSERT_TRUE(need);
            ASSERT_FALSE(need->wrap);
            const QFontMetrics metrics(label->font());
            EXPECT_LE(metrics.horizontalAdvance(need->text), need->content.width());
            EXPECT_LE(TextHeight(label->font(), need->text, need->content.width(), false),
                      need->content.height());
        }
    }
}

// The pixel rows of `image` that hold ink: pixels unlike those of `blank` where one is given,
// else unlike the image's first pixel (its background).
std::pair<int, int> InkRows(const QImage& image, const QImage* blank = nullptr) {
    int top = -1;
    int bottom = -1;
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == (blank != nullptr ? blank->pixel(x, y) : background)) continue;
            if (top < 0) top = y;
            bottom = y;
        }
    }
    return {top, bottom};
}

// How many pixel rows `text` inks in `font`, drawn where nothing cuts it.
int InkHeight(const QFont& font, const QString& text) {
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 40, text);
    painter.end();
    const auto [top, bottom] = InkRows(image);
    return top < 0 ? 0 : bottom - top + 1;
}

const QString kLowInk = QStringLiteral("g_jpqy");

// An underscore and the tails of g, j, p, q and y show whole in the four lines, in both looks,
// with the keyboard focus (whose mark is wider) and without: what the edit box draws for the
// text holds as many pixel rows as the text inks where nothing cuts it.
TEST_F(TextFit, UnderscoresAndDescendersShowWholeInTheFourLines) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);  // a steady caret: it looks the same in every picture
    QWidget* window = form.WindowWidget(kMainWindow);
    window->show();
    window->activateWindow();
    for (const bool skinned : {false, true}) {
        if (skinned) AttachSkin();
        for (const char* name : {"编辑框1", "编辑框2", "编辑框3", "编辑框4"}) {
            auto* edit = ControlOf<QLineEdit>(form, kMainWindow, name);
            ASSERT_NE(edit, nullptr);
            for (const bool focused : {false, true}) {
                SCOPED_TRACE(std::string(skinned ? "skinned " : "plain ") + name +
                             (focused ? ", focused" : ""));
                if (focused) {
                    edit->setFocus();
                    ASSERT_TRUE(WaitUntil([edit] { return edit->hasFocus(); }));
                } else {
                    edit->clearFocus();
                }
                edit->setText(QString());
                const QImage blank = edit->grab().toImage();
                edit->setText(kLowInk);
                edit->setCursorPosition(0);
                const QImage shown = edit->grab().toImage();
                const auto [top, bottom] = InkRows(shown, &blank);
                ASSERT_GE(top, 0);
                EXPECT_EQ(bottom - top + 1, InkHeight(edit->font(), kLowInk));
            }
        }
    }
    hints->setCursorFlashTime(flashTime);
}

// The same for a message box's text, in the layouts' face that the program gives message boxes.
TEST_F(TextFit, UnderscoresAndDescendersShowWholeInAMessageBox) {
    const QFont applicationFont = QApplication::font();
    QApplication::setFont(platform::qt::LayoutFont(std::nullopt));
    platform::qt::QtEventLoop events;
    platform::qt::QtMessageBoxes boxes(events);
    std::optional<std::pair<int, int>> seen;
    int expected = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        for (auto* label : box->findChildren<QLabel*>()) {
            if (label->text() != kLowInk) continue;
            seen = InkRows(label->grab().toImage());
            expected = InkHeight(label->font(), kLowInk);
        }
        box->accept();
    });
    look.start(10);
    boxes.Show(Text("g_jpqy"), Text("title"));
    QApplication::setFont(applicationFont);
    ASSERT_TRUE(seen);
    ASSERT_GE(seen->first, 0);
    EXPECT_EQ(seen->second - seen->first + 1, expected);
}

}  // namespace
}  // namespace plakaru::testing
