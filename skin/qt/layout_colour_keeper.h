#pragma once
// Keeps the colours that window layouts give to single controls once the skin's application
// style sheet is in force.
//
// The rule: an application style sheet beats a widget's palette for every property one of its
// rules sets (the skin colours buttons, edits and combo boxes), but a widget's own style sheet
// beats the application's for the properties it sets. So, before the skin's sheet first
// reaches a widget, the text and background colours that were set explicitly in the widget's
// palette, for the roles the control is drawn with (button text on button for buttons and
// combo boxes, text on base for edits and lists, window text for labels and group boxes), are
// written into its own style sheet. The skin styles everything else about the
// control (borders, gradients, scroll bars), and never sets a font, so layout fonts stay too.
// Widgets that already carry their own style sheet are left alone: that sheet wins already.
//
// Widgets that exist when the skin is attached are kept at once; later ones (windows opened
// afterwards) when Qt polishes them, which happens before their first showing.

class QApplication;

namespace plakaru::skin {

// Keeps every existing widget and, from now on, every widget Qt polishes. Safe to call again.
void KeepLayoutColoursEverywhere(QApplication& app);

// Stops watching new widgets (the library is being unloaded).
void StopKeepingLayoutColours(QApplication& app);

}  // namespace plakaru::skin
