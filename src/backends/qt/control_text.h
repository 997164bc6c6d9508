#pragma once
// Captions and contents of the controls that carry a text, GBK in and GBK out.

#include <QWidget>

class QComboBox;

#include "platform/layout.h"
#include "backends/qt/gbk_display.h"
#include "text/text.h"

namespace plakaru::platform::qt {

// The properties of a button that hold its access key (an int, the letter) and whether its
// caption shows it (a bool); SetControlText keeps both in its captions.
inline constexpr char kAccessKey[] = "plakaruAccessKey";
inline constexpr char kAccessKeyShown[] = "plakaruAccessKeyShown";

// Does nothing for kinds without a text (timers, pictures, lists, browsers, combo boxes).
void SetControlText(ControlKind kind, QWidget* widget, const Text& gbk);
[[nodiscard]] Text GetControlText(ControlKind kind, const QWidget* widget);

// Window captions.
void SetWindowCaption(QWidget* window, const Text& gbk);
[[nodiscard]] Text GetWindowCaption(const QWidget* window);

// Combo box items, appended at the end; an item keeps its bytes as its data where needed.
void AddComboItem(QComboBox* combo, const Shown& item);
[[nodiscard]] Text ComboItemText(const QComboBox* combo, int index);

}  // namespace plakaru::platform::qt
