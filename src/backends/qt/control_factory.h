#pragma once
// Turns one layout row into its Qt control, with the row's place, content and settings.

#include <QFont>
#include <QObject>
#include <QWidget>
#include <optional>

#include "platform/layout.h"
#include "text/text.h"

namespace plakaru::platform::qt {

// The row's font: pixel height and weight, the named face or the default face for Chinese
// text, falling back to a compact Song face, then to any installed CJK face. No font in the
// row: the default, 12 px normal.
QFont LayoutFont(const std::optional<Font>& font);

// How many pixel rows the face draws below its line box: the face's full descent (the lowest
// ink of the characters users type: underscores, the tails of g, j, p, q, y, CJK punctuation)
// beyond the descent it declares. The Song faces the layouts use draw an underscore one row
// below their 12 px line box.
int DescentBeyondLine(const QFont& font);

// Embedded artwork by resource name, as bytes, and the path of its embedded file.
Bytes ResourceBytes(std::string_view name);
QString ResourcePath(std::string_view name);

// Builds the control of `row` inside `parent` (the client area or a group box). Timers become
// QTimer objects owned by `window`. Browser rows are made by the browser engine: the form
// gives them their row (ApplyBrowserRow) or a slot to be made in (BuildBrowserSlot).
// The row comes as built: its tab stop is kept only where Tab may stop (platform::InTabWalk).
QObject* BuildControl(const ControlRow& row, QWidget* parent, QWidget* window);

// A browser row whose engine starts later: a plain widget with the row's place and settings,
// in which `FillBrowserSlot` makes the browser then. Making the first browser starts the
// browser engine, which takes far longer than showing any plain window.
QWidget* BuildBrowserSlot(const ControlRow& row, QWidget* parent);

// Gives `browser`, made inside the row's parent, the row's place and settings.
void ApplyBrowserRow(QWidget* browser, const ControlRow& row);

// Fills the slot with `browser`, made inside it, which takes the row's name and settings; like
// the slot, the browser and the page it makes inside itself stay out of Tab's walk.
void FillBrowserSlot(QWidget* slot, QWidget* browser);

}  // namespace plakaru::platform::qt
