#include "skin/layout_colour_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace plakaru::skin {
namespace {

constexpr const char* kKeptProperty = "skinKeepsLayoutColours";
constexpr const char* kWatcherName = "skinLayoutColourWatcher";

// Sees every widget's polish event before the style does: the moment the application sheet
// would first reach it.
class PolishWatcher final : public QObject {
public:
    explicit PolishWatcher(QObject* parent) : QObject(parent) { setObjectName(kWatcherName); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            KeepLayoutColours(*static_cast<QWidget*>(watched));
        }
        return false;
    }
};

bool IsSet(const QPalette& palette, QPalette::ColorRole role) {
    return palette.isBrushSet(QPalette::Active, role);
}

// A label's window colour only shows when it fills its background; edits, buttons and combo
// boxes always paint theirs.
bool PaintsBackground(const QWidget& widget) {
    return widget.autoFillBackground() || widget.backgroundRole() != QPalette::Window;
}

QStringList OwnColourDeclarations(const QWidget& widget) {
    QStringList declarations;
    const QPalette& palette = widget.palette();
    if (IsSet(palette, widget.foregroundRole())) {
        declarations << QStringLiteral("color: %1;").arg(palette.color(widget.foregroundRole()).name());
    }
    if (PaintsBackground(widget) && IsSet(palette, widget.backgroundRole())) {
        declarations << QStringLiteral("background-color: %1;").arg(palette.color(widget.backgroundRole()).name());
    }
    return declarations;
}

}  // namespace

void KeepLayoutColours(QWidget& widget) {
    if (widget.property(kKeptProperty).isValid() || !widget.styleSheet().isEmpty()) return;
    // A mark unique among live widgets: the selector below must match this widget only, since
    // a widget's sheet reaches its children too (and a bare declaration list would colour them).
    const QString mark = QString::number(reinterpret_cast<quintptr>(&widget), 16);
    widget.setProperty(kKeptProperty, mark);
    if (!widget.testAttribute(Qt::WA_SetPalette)) return;
    const QStringList declarations = OwnColourDeclarations(widget);
    if (declarations.isEmpty()) return;
    widget.setStyleSheet(QStringLiteral("[%1=\"%2\"] { %3 }").arg(kKeptProperty, mark, declarations.join(' ')));
}

void KeepLayoutColoursEverywhere(QApplication& app) {
    for (QWidget* widget : QApplication::allWidgets()) KeepLayoutColours(*widget);
    if (app.findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly) == nullptr) {
        app.installEventFilter(new PolishWatcher(&app));
    }
}

void StopKeepingLayoutColours(QApplication& app) {
    delete app.findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly);
}

}  // namespace plakaru::skin
