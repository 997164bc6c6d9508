#pragma once
// The skin's look on Windows: the scheme's colours put onto the windows of the GUI thread that
// attached the skin, through a window-creation hook on that thread and a subclass on each of its
// windows. Where each colour goes follows the Qt look (style_sheet.cpp):
//
//   the program's own top-level windows and dialogs   background "window"
//   labels, check boxes, radio buttons                 "window.text" on "window"
//   group boxes                                        frame "frame", title "accent" on "window"
//   edits (read-only ones too), list boxes, combo      "edit.text" on "edit"
//   boxes, report lists
//   borders of framed edits, list boxes, labels and    outermost pixel "frame" ("accent" for an
//   report lists                                       edit with focus), the rest the control's
//                                                      own background
//   push buttons                                       face from "button.top" down to
//                                                      "button.bottom", "button.hover" under the
//                                                      mouse, "button.pressed" while pressed;
//                                                      text "button.text"; border "frame",
//                                                      "accent" under the mouse and with focus;
//                                                      corners rounded by "radius"
//   scroll bar controls                                track "scroll.track"
//
// The colours a layout sets stay: a control that carries a mark of layout_colour_marks.h keeps
// the text colour or background its parent gives it (the skin lets the parent answer first and
// changes only what is unmarked), and a marked push button keeps its own painting. Owner-drawn
// buttons are left to their owner. The scheme gives no font, so every font stays as it is.
//
// Everything here runs on the attaching thread, which must also be the thread that detaches.

#include "backends/win32/windows_api.h"
#include "skin/skin_scheme.h"

namespace plakaru::skin::win32 {

struct Look {
    COLORREF window;
    COLORREF windowText;
    COLORREF frame;
    COLORREF accent;
    COLORREF buttonTop;
    COLORREF buttonBottom;
    COLORREF buttonHover;
    COLORREF buttonPressed;
    COLORREF buttonText;
    COLORREF edit;
    COLORREF editText;
    COLORREF scrollTrack;
    int radius;
};

// The look of a complete scheme (ReadScheme's result).
Look LookFor(const Scheme& scheme);

// Skins the calling thread's windows that exist now and every window it creates from now on.
// Called again, it takes the new look and sets no second hook. False when the hook cannot be set.
bool StartSkinning(const Look& look);

// Removes the hook and every subclass the skin set, repaints the windows that are left with
// their own look and deletes the skin's brushes. Does nothing when not skinning.
void StopSkinning();

}  // namespace plakaru::skin::win32
