#include "skin/qt/style_sheet.h"

#include <QColor>

namespace plakaru::skin {
namespace {

// "@key@" stands for the scheme's value of key. The sheet never sets a font: every font a
// layout gives a control stays as it is. Framed controls are matched by their frame shape, so
// controls without a border stay without one. A control with the keyboard focus has a border
// of two pixels in the accent colour, its content kept in place: the focus mark (a single-line
// edit box's is two pixels wide at its sides, one at its top and bottom, so that its line keeps
// its whole height).
constexpr const char* kTemplate = R"css(
QFrame[frameShape="Box"], QFrame[frameShape="Panel"], QFrame[frameShape="WinPanel"],
QFrame[frameShape="StyledPanel"] {
    border: 1px solid @frame@;
}

QGroupBox {
    border: 1px solid @frame@;
    border-radius: @radius@px;
    margin-top: 7px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 0 3px;
    color: @accent@;
}

QPushButton {
    color: @button.text@;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 @button.top@, stop: 1 @button.bottom@);
    border: 1px solid @frame@;
    border-radius: @radius@px;
    padding: 1px 6px;
}
QPushButton:hover { background-color: @button.hover@; border-color: @accent@; }
QPushButton:focus { border: 2px solid @accent@; padding: 0 5px; }
QPushButton:pressed { background-color: @button.pressed@; }

QComboBox {
    color: @button.text@;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 @button.top@, stop: 1 @button.bottom@);
    border: 1px solid @frame@;
    border-radius: @radius@px;
    padding: 0 4px;
}
QComboBox:hover { border-color: @accent@; }
QComboBox:focus { border: 2px solid @accent@; padding: 0 3px; }
QComboBox QAbstractItemView {
    color: @edit.text@;
    background-color: @edit@;
    border: 1px solid @frame@;
    selection-color: @accent.text@;
    selection-background-color: @accent@;
}

QLineEdit, QTextEdit, QPlainTextEdit {
    color: @edit.text@;
    background-color: @edit@;
    border: 1px solid @frame@;
    border-radius: @radius@px;
    selection-color: @accent.text@;
    selection-background-color: @accent@;
}
QLineEdit { padding: 0 2px; }
/* A line's box is as tall as its text with the face's full descent (underscores, the tails of
   g, j, p, q, y) and no taller: its focus mark is two pixels wide at the sides only. */
QLineEdit:focus { border-style: solid; border-color: @accent@; border-width: 1px 2px; padding: 0 1px; }
QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid @accent@; }
QAbstractItemView:focus { border: 2px solid @accent@; }

QHeaderView::section {
    color: @button.text@;
    background-color: @button.bottom@;
    border: none;
    border-right: 1px solid @frame@;
    border-bottom: 1px solid @frame@;
    padding: 0 4px;
}

QScrollBar:vertical { background: @scroll.track@; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background: @scroll.track@; height: 12px; margin: 0; border: none; }
QScrollBar::handle { background: @scroll.handle@; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 20px; }
QScrollBar::handle:horizontal { min-width: 20px; }
QScrollBar::handle:hover { background: @scroll.handle.hover@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)css";

QColor ColourOf(const Scheme& scheme, std::string_view key) {
    return QColor(QString::fromStdString(scheme.find(key)->second));
}

}  // namespace

QString StyleSheetFor(const Scheme& scheme) {
    QString sheet = QString::fromUtf8(kTemplate);
    for (const auto& [key, value] : scheme) {
        sheet.replace(QString::fromStdString('@' + key + '@'), QString::fromStdString(value));
    }
    return sheet;
}

QPalette PaletteFor(const Scheme& scheme, QPalette palette) {
    // Disabled controls keep the base palette's greyed colours.
    const auto set = [&](QPalette::ColorRole role, std::string_view key) {
        palette.setColor(QPalette::Active, role, ColourOf(scheme, key));
        palette.setColor(QPalette::Inactive, role, ColourOf(scheme, key));
    };
    set(QPalette::Window, "window");
    set(QPalette::WindowText, "window.text");
    set(QPalette::Base, "edit");
    set(QPalette::Text, "edit.text");
    set(QPalette::Button, "button.bottom");
    set(QPalette::ButtonText, "button.text");
    set(QPalette::Highlight, "accent");
    set(QPalette::HighlightedText, "accent.text");
    return palette;
}

}  // namespace plakaru::skin
