#include "backends/qt/control_factory.h"

#include <QChildEvent>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <climits>

#include "backends/qt/caption_button.h"
#include "backends/qt/control_text.h"
#include "backends/qt/gbk_display.h"
#include "backends/qt/picture_box.h"
#include "backends/qt/spoken_status.h"
#include "backends/qt/thumbnail_grid.h"
#include "platform/gbk_codec.h"

namespace plakaru::platform::qt {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

QColor ToColor(Rgb rgb) {
    return {rgb.red, rgb.green, rgb.blue};
}

Text DesignText(std::string_view utf8) {
    return Text(Utf8ToGbk(utf8));
}

// Text colour and background, on the palette roles each kind paints with. Labels default to
// black text; edit boxes to black on white.
void ApplyColours(QWidget* widget, const ControlRow& row) {
    QPalette palette = widget->palette();
    std::optional<QColor> text = row.textColor ? std::optional(ToColor(*row.textColor)) : std::nullopt;
    std::optional<QColor> background =
        row.background ? std::optional(ToColor(*row.background)) : std::nullopt;
    if (row.kind == ControlKind::Label || row.kind == ControlKind::EditBox) text = text.value_or(kBlack);
    if (row.kind == ControlKind::EditBox) background = background.value_or(kWhite);
    if (text) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, *text);
    }
    if (background) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, *background);
        widget->setAutoFillBackground(row.kind == ControlKind::Label || row.kind == ControlKind::PictureBox);
    }
    widget->setPalette(palette);
}

void ApplyFrame(QFrame* frame, Border border) {
    switch (border) {
        case Border::Single:
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            break;
        case Border::Sunken:
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
        case Border::None:
            frame->setFrameStyle(QFrame::NoFrame);
            break;
        case Border::Default:
            break;
    }
    frame->setLineWidth(1);
}

Qt::Alignment TextAlignment(Align align) {
    return (align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

QWidget* MakeLabel(const ControlRow& row, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(TextAlignment(row.align));
    label->setWordWrap(row.wordWrap);
    ApplyFrame(label, row.border == Border::Default ? Border::None : row.border);
    if (row.announced) new SpokenStatus(label);
    return label;
}

QWidget* MakeEditBox(const ControlRow& row, QWidget* parent) {
    if (row.multiLine) {
        auto* edit = new QTextEdit(parent);
        edit->setAcceptRichText(false);
        edit->setReadOnly(row.readOnly);
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(row.verticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(row.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
        edit->document()->setDefaultTextOption(option);
        if (row.border != Border::Default) ApplyFrame(edit, row.border);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(row.readOnly);
    edit->setMaxLength(INT_MAX);  // no length limit
    edit->setAlignment((row.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    edit->setFrame(row.border != Border::None);
    edit->setTextMargins(0, 0, 0, 0);
    return edit;
}

QWidget* MakePictureBox(const ControlRow& row, QWidget* parent) {
    auto* box = new PictureBox(parent);
    ApplyFrame(box, row.border == Border::Default ? Border::None : row.border);
    if (!row.picture.empty()) box->ShowArtwork(ResourceBytes(row.picture), ResourcePath(row.picture));
    if (row.pictureMenu) box->EnableMenu();
    return box;
}

QWidget* MakeComboBox(const ControlRow& row, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    for (auto item : row.items) AddComboItem(combo, Show(DesignText(item).view()));
    return combo;
}

QWidget* MakeReportList(const ControlRow& row, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setColumnCount(static_cast<int>(row.columns.size()));
    QStringList titles;
    for (const auto& column : row.columns)
        titles << QString::fromUtf8(column.title.data(), column.title.size());
    list->setHeaderLabels(titles);
    for (std::size_t i = 0; i < row.columns.size(); ++i)
        list->setColumnWidth(static_cast<int>(i), row.columns[i].width);
    return list;
}

QWidget* MakeWidget(const ControlRow& row, QWidget* parent) {
    switch (row.kind) {
        case ControlKind::Label:
            return MakeLabel(row, parent);
        case ControlKind::EditBox:
            return MakeEditBox(row, parent);
        case ControlKind::Button:
            return new CaptionButton(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(parent);
        case ControlKind::PictureBox:
            return MakePictureBox(row, parent);
        case ControlKind::ComboBox:
            return MakeComboBox(row, parent);
        case ControlKind::ReportList:
            return MakeReportList(row, parent);
        case ControlKind::Browser:  // made by the browser engine (QtForm)
            break;
        case ControlKind::ThumbnailGrid:
            return new ThumbnailGrid(parent, QSize(row.thumbnail.width, row.thumbnail.height));
        case ControlKind::Timer:
            break;
    }
    return nullptr;
}

// Keeps the widgets a browser makes inside itself (the page's view, made when a page first
// shows) out of Tab's walk, as the browser itself is.
class OutOfTabWalk : public QObject {
public:
    explicit OutOfTabWalk(QWidget* browser) : QObject(browser) { browser->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->setFocusPolicy(Qt::NoFocus);
        }
        return QObject::eventFilter(watched, event);
    }
};

Qt::CursorShape CursorShape(Cursor cursor) {
    switch (cursor) {
        case Cursor::SizeVertical:
            return Qt::SizeVerCursor;
        case Cursor::PointingHand:
            return Qt::PointingHandCursor;
        case Cursor::Default:
            break;
    }
    return Qt::ArrowCursor;
}

QTimer* MakeTimer(const ControlRow& row, QWidget* window) {
    auto* timer = new QTimer(window);
    timer->setObjectName(QString::fromUtf8(row.name.data(), row.name.size()));
    // A layout's timer keeps its period to the millisecond, as a window timer does: Qt's
    // default coarse timer may fire up to 5 % early or late (100 ms of the loading window's 2 s).
    timer->setTimerType(Qt::PreciseTimer);
    if (row.timerPeriod > 0) timer->start(row.timerPeriod);
    return timer;
}

}  // namespace

QFont LayoutFont(const std::optional<Font>& font) {
    const Font f = font.value_or(Font{});
    QStringList families;
    // The layouts were drawn for a compact Song face at 12-16 px: "宋体", which is also the
    // system's default face for GB2312 text. Where it is missing, AR PL UMing stands in: a Song
    // face whose line height is its pixel size and which carries hand-made bitmaps for small
    // sizes. The Noto CJK faces come last: their tall line metrics, made for body text, do not
    // fit the layouts' 16 px rows.
    if (!f.face.empty()) families << QString::fromUtf8(f.face.data(), f.face.size());
    families << QStringLiteral("AR PL UMing CN") << QStringLiteral("AR PL UMing TW");
    if (!f.face.empty()) families << QStringLiteral("Noto Serif CJK SC");
    families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("WenQuanYi Zen Hei");
    QFont qfont;
    qfont.setFamilies(families);
    qfont.setPixelSize(f.pixelHeight);
    qfont.setWeight(static_cast<QFont::Weight>(f.weight));
    return qfont;
}

int DescentBeyondLine(const QFont& font) {
    static const QString kLowInk = [] {
        QString text = QStringLiteral("（）【】，。；：？！、…“”‘’");
        for (char16_t c = 0x21; c < 0x7F; ++c) text += QChar(c);
        return text;
    }();
    const QFontMetrics metrics(font);
    // The tight rectangle's bottom row is the lowest inked row; the baseline is row 0.
    const int lowestRow = metrics.tightBoundingRect(kLowInk).bottom();
    return std::max(0, lowestRow + 1 - metrics.descent());
}

QString ResourcePath(std::string_view name) {
    return QStringLiteral(":/plakaru/") + QString::fromUtf8(name.data(), name.size());
}

Bytes ResourceBytes(std::string_view name) {
    QFile file(ResourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return Bytes(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

namespace {

// A key the caption shows becomes the caption's mnemonic, which presses the button with Alt;
// one it does not show is the button's shortcut all the same. Either way assistive technology
// reads it as the button's key binding. The captions apply it (SetControlText).
void ApplyAccessKey(QPushButton* button, const ControlRow& row) {
    if (row.accessKey == 0) return;
    button->setProperty(kAccessKey, static_cast<int>(row.accessKey));
    button->setProperty(kAccessKeyShown, row.accessKeyShown);
}

// The settings every kind of control takes from its row.
void ApplyRow(QWidget* widget, const ControlRow& row) {
    widget->setObjectName(QString::fromUtf8(row.name.data(), row.name.size()));
    widget->setGeometry(row.geometry.left, row.geometry.top, row.geometry.width, row.geometry.height);
    widget->setFont(LayoutFont(row.font));
    ApplyColours(widget, row);
    if (row.cursor != Cursor::Default) widget->setCursor(CursorShape(row.cursor));
    // The row comes as built, its tab stop kept only where Tab may stop (platform::InTabWalk).
    // A picture box with a menu takes the focus when clicked, so the menu key opens its menu.
    widget->setFocusPolicy(row.tabStop ? Qt::StrongFocus : row.pictureMenu ? Qt::ClickFocus : Qt::NoFocus);
    if (row.kind == ControlKind::Browser) new OutOfTabWalk(widget);
    if (row.kind == ControlKind::Button) ApplyAccessKey(static_cast<QPushButton*>(widget), row);
    if (!row.text.empty()) SetControlText(row.kind, widget, DesignText(row.text));
    // Only a hidden row is hidden explicitly: a child of a window not yet shown counts as shown
    // already, and is polished, styled and sized when its window first shows. Shown explicitly,
    // every control of the hidden main window would be polished now, and once more when the
    // skin's style sheet comes.
    if (!row.visible) widget->setHidden(true);
}

}  // namespace

QObject* BuildControl(const ControlRow& row, QWidget* parent, QWidget* window) {
    if (row.kind == ControlKind::Timer) return MakeTimer(row, window);
    QWidget* widget = MakeWidget(row, parent);
    if (widget != nullptr) ApplyRow(widget, row);
    return widget;
}

void ApplyBrowserRow(QWidget* browser, const ControlRow& row) {
    ApplyRow(browser, row);
}

QWidget* BuildBrowserSlot(const ControlRow& row, QWidget* parent) {
    auto* slot = new QWidget(parent);
    ApplyRow(slot, row);
    return slot;
}

void FillBrowserSlot(QWidget* slot, QWidget* browser) {
    // Inside the slot, which keeps the row's place in the window; the browser takes over the
    // name, the settings and the tab stop.
    browser->setObjectName(slot->objectName());
    slot->setObjectName(QString());
    browser->setGeometry(0, 0, slot->width(), slot->height());
    browser->setFont(slot->font());
    browser->setPalette(slot->palette());
    if (slot->testAttribute(Qt::WA_SetCursor)) browser->setCursor(slot->cursor());
    browser->setAccessibleName(slot->accessibleName());
    browser->setAccessibleDescription(slot->accessibleDescription());
    browser->setFocusPolicy(slot->focusPolicy());
    slot->setFocusPolicy(Qt::NoFocus);
    new OutOfTabWalk(browser);
    browser->setHidden(slot->isHidden());
    slot->show();
}

}  // namespace plakaru::platform::qt
