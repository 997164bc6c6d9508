#pragma once
// Helpers of the backend tests: waiting on conditions, finding controls by layout name.

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "backends/qt/qt_form.h"

namespace plakaru::testing {

// Lets events run until the condition holds; false when the deadline passes first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

QString Q(std::string_view utf8);
// A design-time (UTF-8) text in the GBK form the form gives back.
Text Gbk(std::string_view utf8);

// What a control shows the user, read from the widget itself (not the bytes kept beside it):
// a window's caption, a label's, edit box's, button's or group box's text, with the "&&" of a
// caption shown as "&".
QString ShownText(const QWidget* control);

// The control of a window by layout name, as a QObject of type T (null when absent).
template <typename T>
T* ControlOf(const platform::qt::QtForm& form, std::string_view window, std::string_view control) {
    QWidget* top = form.WindowWidget(window);
    return top ? top->findChild<T*>(Q(control)) : nullptr;
}

}  // namespace plakaru::testing
