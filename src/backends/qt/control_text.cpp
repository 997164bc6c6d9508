#include "backends/qt/control_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "platform/access_keys.h"
#include "backends/qt/gbk_display.h"

namespace plakaru::platform::qt {

namespace {

// A button caption shows "&" literally, not as a mnemonic marker.
QString ButtonCaption(const QString& shown) {
    QString caption = shown;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The access key a button's caption shows, 0 for none.
char ShownAccessKey(const QWidget* button) {
    return button->property(kAccessKeyShown).toBool()
               ? static_cast<char>(button->property(kAccessKey).toInt())
               : 0;
}

QString WithKey(const QString& caption, char key) {
    return QString::fromStdU16String(AccessKeyCaption(std::u16string_view(caption.toStdU16String()), key));
}

QString WithoutKey(const QString& shown, char key) {
    return QString::fromStdU16String(WithoutAccessKey(std::u16string_view(shown.toStdU16String()), key));
}

// A caption sets the button's mnemonic, from its "&"; a key the caption does not show is given
// again after it.
void SetButtonCaption(QPushButton* button, const QString& shown) {
    button->setText(WithKey(ButtonCaption(shown), ShownAccessKey(button)));
    const char key = static_cast<char>(button->property(kAccessKey).toInt());
    if (key != 0 && ShownAccessKey(button) == 0)
        button->setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key))));
}

}  // namespace

void SetControlText(ControlKind kind, QWidget* widget, const Text& gbk) {
    const QString shown = ToDisplay(gbk.view());
    switch (kind) {
        case ControlKind::Label:
            static_cast<QLabel*>(widget)->setText(shown);
            break;
        case ControlKind::Button:
            SetButtonCaption(static_cast<QPushButton*>(widget), shown);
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
            return Recall(widget,
                          WithoutKey(static_cast<const QPushButton*>(widget)->text(), ShownAccessKey(widget)),
                          false, ButtonCaption);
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
