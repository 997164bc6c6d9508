#include "skin/qt/layout_colour_keeper.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>

namespace plakaru::skin {
namespace {

constexpr const char* kKeptProperty = "skinKeepsLayoutColours";
constexpr const char* kWatcherName = "skinLayoutColourWatcher";

bool IsSet(const QPalette& palette, QPalette::ColorRole role) {
    return palette.isBrushSet(QPalette::Active, role);
}

// The palette roles a control's text and background are drawn with. Labels and group boxes
// only show their window colour when they fill their background.
struct ShownRoles {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
    bool paintsBackground;
};

ShownRoles RolesShownBy(const QWidget& widget) {
    const auto* combo = qobject_cast<const QComboBox*>(&widget);
    if (qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
        (combo != nullptr && !combo->isEditable())) {
        return {QPalette::ButtonText, QPalette::Button, true};
    }
    if (combo != nullptr || qobject_cast<const QLineEdit*>(&widget) != nullptr ||
        qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr) {
        return {QPalette::Text, QPalette::Base, true};
    }
    return {QPalette::WindowText, QPalette::Window, widget.autoFillBackground()};
}

// The widget's own rule; `selector` matches the widget alone.
QString OwnColourRules(const QWidget& widget, const QString& selector) {
    const QPalette& palette = widget.palette();
    const ShownRoles roles = RolesShownBy(widget);
    QString rules;
    QString declarations;
    if (IsSet(palette, roles.text)) {
        const QString colour = palette.color(roles.text).name();
        declarations += QString("color: %1; ").arg(colour);
        // The skin colours group box titles with a rule of their own.
        if (qobject_cast<const QGroupBox*>(&widget) != nullptr)
            rules += QString("%1::title { color: %2; } ").arg(selector, colour);
    }
    if (roles.paintsBackground && IsSet(palette, roles.background)) {
        declarations += QString("background-color: %1; ").arg(palette.color(roles.background).name());
    }
    if (!declarations.isEmpty()) rules += QString("%1 { %2}").arg(selector, declarations);
    return rules;
}

// The rules that keep the widget's colours, its mark set; empty for a widget that was kept
// before, carries its own style sheet or sets no colour of its own.
QString TakeOwnRules(QWidget& widget) {
    if (widget.property(kKeptProperty).isValid() || !widget.styleSheet().isEmpty()) return {};
    // A mark unique among live widgets: the selector below must match this widget only, since
    // a widget's sheet reaches its children too (and a bare declaration list would colour them).
    const QString mark = QString::number(reinterpret_cast<quintptr>(&widget), 16);
    widget.setProperty(kKeptProperty, mark);
    if (!widget.testAttribute(Qt::WA_SetPalette)) return {};
    return OwnColourRules(widget, QString("[%1=\"%2\"]").arg(kKeptProperty, mark));
}

// A widget alone, in a sheet of its own.
void KeepLayoutColours(QWidget& widget) {
    const QString rules = TakeOwnRules(widget);
    if (!rules.isEmpty()) widget.setStyleSheet(rules);
}

// A window with every control inside it not kept yet, in one sheet on the window: a window's
// sheet reaches its controls and beats the application's, as their own sheets would, and it is
// one sheet to read and one style for the window instead of one for each control. Windows
// inside it (a combo box's list) are kept when they are polished themselves.
void KeepWindowColours(QWidget& window) {
    if (!window.styleSheet().isEmpty()) {
        for (QWidget* control : window.findChildren<QWidget*>())
            if (control->window() == &window) KeepLayoutColours(*control);
        return;
    }
    QString rules = TakeOwnRules(window);
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window) continue;
        const QString own = TakeOwnRules(*control);
        if (!own.isEmpty()) rules += QLatin1Char('\n') + own;
    }
    if (!rules.isEmpty()) window.setStyleSheet(rules);
}

// Sees every widget's polish event before the style does: the moment the application sheet
// would first reach it.
class PolishWatcher final : public QObject {
public:
    explicit PolishWatcher(QObject* parent) : QObject(parent) { setObjectName(kWatcherName); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto& widget = *static_cast<QWidget*>(watched);
            // A window is polished before the controls inside it.
            if (widget.isWindow()) {
                KeepWindowColours(widget);
            } else {
                KeepLayoutColours(widget);
            }
        }
        return false;
    }
};

}  // namespace

void KeepLayoutColoursEverywhere(QApplication& app) {
    // The sheet reaches a widget when it is polished: widgets polished already are kept now,
    // the others (a window built but not shown yet) at their polish.
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->testAttribute(Qt::WA_WState_Polished)) KeepLayoutColours(*widget);
    if (app.findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly) == nullptr) {
        app.installEventFilter(new PolishWatcher(&app));
    }
}

void StopKeepingLayoutColours(QApplication& app) {
    delete app.findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly);
}

}  // namespace plakaru::skin
