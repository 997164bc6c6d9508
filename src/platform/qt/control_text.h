#pragma once
// Captions and contents of the controls that carry a text, GBK in and GBK out.

#include <QWidget>

#include "platform/layout.h"
#include "text/text.h"

namespace plakaru::platform::qt {

// Does nothing for kinds without a text (timers, pictures, lists, browsers, combo boxes).
void SetControlText(ControlKind kind, QWidget* widget, const Text& gbk);
[[nodiscard]] Text GetControlText(ControlKind kind, const QWidget* widget);

// Window captions.
void SetWindowCaption(QWidget* window, const Text& gbk);
[[nodiscard]] Text GetWindowCaption(const QWidget* window);

}  // namespace plakaru::platform::qt
