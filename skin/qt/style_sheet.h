#pragma once
// The skin's look, built from a scheme: an application style sheet for the controls' chrome
// and an application palette for the default window and text colours.

#include <QPalette>
#include <QString>

#include "skin/skin_scheme.h"

namespace plakaru::skin {

QString StyleSheetFor(const Scheme& scheme);
// `palette` with the scheme's colours for active and inactive windows.
QPalette PaletteFor(const Scheme& scheme, QPalette palette);

}  // namespace plakaru::skin
