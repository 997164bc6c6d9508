#pragma once
// The photograph around the sign: the backdrop, the person, and the hands that hold the sign.

#include "canvas.h"
#include "templates.h"

namespace plakaru::demosite {

// Where the person holds the sign.
inline const QRectF kSignRect(56, 250, 284, 196);

void PaintBackdrop(const Canvas& canvas, Backdrop backdrop);

// Everything of the person that lies behind the sign.
void PaintPerson(const Canvas& canvas, const Look& look);

// The fingers that wrap round the sign's edges, painted over the sign.
void PaintHands(const Canvas& canvas, const Look& look);

}  // namespace plakaru::demosite
