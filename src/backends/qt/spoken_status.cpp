#include "backends/qt/spoken_status.h"

#include <QAccessibleWidget>

namespace plakaru::platform::qt {

namespace {

// One announcement: nothing to see, only to hear.
class Notification : public QWidget {
public:
    using QWidget::QWidget;
};

// The status line: a status bar whose name is the text it shows.
class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(QLabel* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

}  // namespace

SpokenStatus::SpokenStatus(QLabel* line) : QObject(line), line_(line) {
    line->setProperty(kStatusLineMark, true);
    pass_.setSingleShot(true);
    pass_.setInterval(0);
    QObject::connect(&pass_, &QTimer::timeout, this, [this] { Speak(); });
}

SpokenStatus* SpokenStatus::Of(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    for (QObject* child : widget->window()->findChildren<QObject*>()) {
        if (auto* status = dynamic_cast<SpokenStatus*>(child)) return status;
    }
    return nullptr;
}

void SpokenStatus::Say(const QWidget* source, const QString& text) {
    pending_.Add(source->objectName().toStdString(), source->hasFocus() ? std::string() : text.toStdString());
    pass_.start();
}

void SpokenStatus::Speak() {
    const QString announcement = QString::fromStdString(pending_.Take());
    if (announcement.isEmpty() || !line_->isVisible()) return;
    QPointer<QWidget>& notification = notifications_[next_];
    next_ = (next_ + 1) % notifications_.size();
    if (!notification) {
        notification = new Notification(line_);
        notification->setGeometry(0, 0, 0, 0);
        notification->hide();
    }
    notification->setAccessibleName(announcement);
    // It shows, which is what a screen reader speaks, and is gone again at once: none is left
    // showing to speak again when the window shows next, or to be read with the status bar.
    notification->show();
    notification->hide();
}

QAccessibleInterface* SpokenStatus::Accessible(QWidget* widget) {
    if (dynamic_cast<Notification*>(widget) != nullptr)
        return new QAccessibleWidget(widget, QAccessible::Notification);
    auto* line = qobject_cast<QLabel*>(widget);
    if (line != nullptr && line->property(kStatusLineMark).toBool()) return new StatusBarAccessible(line);
    return nullptr;
}

}  // namespace plakaru::platform::qt
