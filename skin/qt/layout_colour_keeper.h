#pragma once
// Keeps the colours that window layouts give to single controls once the skin's application
// style sheet is in force.
//
// The rule: an application style sheet beats a widget's palette for every property one of its
// rules sets (the skin colours buttons, edits and combo boxes), but a widget's own style sheet
// beats the application's for the properties it sets, and so does the sheet of a window the
// widget is in. So, before the skin's sheet first reaches a widget, the text and background
// colours that were set explicitly in the widget's palette, for the roles the control is drawn
// with (button text on button for buttons and combo boxes, text on base for edits and lists,
// window text for labels and group boxes), are written into a rule that matches the widget
// alone: in its window's style sheet, one for the whole window, when the window is polished
// with its controls; in the widget's own sheet when it is polished alone. The skin styles
// everything else about the control (borders, gradients, scroll bars), and never sets a font,
// so layout fonts stay too. Widgets that already carry their own style sheet are left alone:
// that sheet wins already.
//
// The skin's sheet reaches a widget when Qt polishes it, which happens before its first
// showing: widgets polished when the skin is attached are kept at once, the others (a window
// built hidden, windows opened afterwards) when they are polished.

class QApplication;

namespace plakaru::skin {

// Keeps every existing widget and, from now on, every widget Qt polishes. Safe to call again.
void KeepLayoutColoursEverywhere(QApplication& app);

// Stops watching new widgets (the library is being unloaded).
void StopKeepingLayoutColours(QApplication& app);

}  // namespace plakaru::skin
