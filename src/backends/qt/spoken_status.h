#pragma once
// A window's status line as a screen reader meets it: a status bar, named by its text, in which
// a notification shows each time the line has something to say. Orca speaks a notification as
// it shows, wherever the focus is, and its status bar command reads the status bar. (The Qt of
// our systems has no announcement event of its own.)

#include <QAccessibleInterface>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>

#include "platform/accessible_names.h"

namespace plakaru::platform::qt {

class SpokenStatus : public QObject {
public:
    // Makes `line` the status line of its window: call it before the line first shows a text,
    // which is when assistive technology first asks what the line is.
    explicit SpokenStatus(QLabel* line);

    // The status line of the window that holds `widget`, null when it has none.
    [[nodiscard]] static SpokenStatus* Of(const QWidget* widget);

    // The new text of `source` (the status line, or a control of its window): spoken after the
    // present pass of the event loop, with what the other sources say in that pass. Nothing is
    // spoken while the window is hidden, nor the change of a control that has the focus: the
    // screen reader speaks that one itself.
    void Say(const QWidget* source, const QString& text);

    // What assistive technology gets for a status line and for its notifications, which Qt
    // would give a label's and a plain widget's roles; null for any other widget.
    [[nodiscard]] static QAccessibleInterface* Accessible(QWidget* widget);

private:
    // A screen reader reads a notification's text when it comes to the notification's event,
    // which may be a few announcements later: so each of the last few keeps its own.
    static constexpr std::size_t kNotificationsKept = 8;
    static constexpr char kStatusLineMark[] = "plakaruStatusLine";
    void Speak();

    QLabel* line_;
    PendingAnnouncement pending_;
    QTimer pass_;  // fires once the present pass of the event loop is over
    std::array<QPointer<QWidget>, kNotificationsKept> notifications_;
    std::size_t next_ = 0;
};

}  // namespace plakaru::platform::qt
