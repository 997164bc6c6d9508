#pragma once
// The sign the person holds, and the four lines written on it.

#include "canvas.h"
#include "sign_lines.h"
#include "templates.h"

namespace plakaru::demosite {

void PaintSign(const Canvas& canvas, SignKind kind, const QRectF& rect);

// The lines, one per quarter of the sign's writing area, centred, all in one size that lets
// the widest line fit.
void PaintSignLines(const Canvas& canvas, SignKind kind, const QRectF& rect, const SignLines& lines);

}  // namespace plakaru::demosite
