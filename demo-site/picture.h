#pragma once
// The pictures the site serves: template photographs with their lines, and the make button.

#include <QByteArray>
#include <QImage>

#include "sign_lines.h"
#include "templates.h"

namespace plakaru::demosite {

inline constexpr int kAnimationFrames = 8;
inline constexpr int kAnimationDelayCentiseconds = 20;

// One frame of a template's photograph with `lines` on the sign.
QImage PaintPicture(const Look& look, const SignLines& lines, bool smooth, int frame);

// The picture file in the template's format: a JPEG still or a looping animated GIF. The
// same lines always give the same bytes. Empty when encoding fails.
QByteArray RenderPicture(const Template& tmpl, const SignLines& lines);

// The generator pages' make button, a GIF.
QByteArray MakeButtonPicture();

}  // namespace plakaru::demosite
