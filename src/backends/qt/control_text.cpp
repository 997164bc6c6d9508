#include "backends/qt/control_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "backends/qt/gbk_display.h"

namespace plakaru::platform::qt {

namespace {

// A button caption shows "&" literally, not as a mnemonic marker.
QString ButtonCaption(const QString& shown) {
    QString caption = shown;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

void SetControlText(ControlKind kind, QWidget* widget, const Text& gbk) {
    const QString shown = ToDisplay(gbk.view());
    switch (kind) {
        case ControlKind::Label:
            static_cast<QLabel*>(widget)->setText(shown);
            break;
        case ControlKind::Button:
            static_cast<QPushButton*>(widget)->setText(ButtonCaption(shown));
            break;
        case ControlKind::GroupBox:
            static_cast<QGroupBox*>(widget)->setTitle(ButtonCaption(shown));
            break;
        case ControlKind::EditBox:
            if (auto* multi = qobject_cast<QTextEdit*>(widget)) {
                multi->setPlainText(shown);
            } else {
                static_cast<QLineEdit*>(widget)->setText(shown);
            }
            break;
        default:
            return;
    }
    Remember(widget, gbk);
}

Text GetControlText(ControlKind kind, const QWidget* widget) {
    switch (kind) {
        case ControlKind::Label:
            return Recall(widget, static_cast<const QLabel*>(widget)->text());
        case ControlKind::Button:
            return Recall(widget, static_cast<const QPushButton*>(widget)->text(), false, ButtonCaption);
        case ControlKind::GroupBox:
            return Recall(widget, static_cast<const QGroupBox*>(widget)->title(), false, ButtonCaption);
        case ControlKind::EditBox:
            if (const auto* multi = qobject_cast<const QTextEdit*>(widget)) {
                return Recall(widget, multi->toPlainText(), true);
            }
            return Recall(widget, static_cast<const QLineEdit*>(widget)->text());
        default:
            return {};
    }
}

void SetWindowCaption(QWidget* window, const Text& gbk) {
    window->setWindowTitle(ToDisplay(gbk.view()));
    Remember(window, gbk);
}

Text GetWindowCaption(const QWidget* window) {
    return Recall(window, window->windowTitle());
}

void AddComboItem(QComboBox* combo, const Shown& item) {
    combo->addItem(item.text, item.raw.isNull() ? QVariant() : QVariant(item.raw));
}

Text ComboItemText(const QComboBox* combo, int index) {
    if (index < 0 || index >= combo->count()) return {};
    return Recall(combo->itemData(index), combo->itemText(index));
}

}  // namespace plakaru::platform::qt
