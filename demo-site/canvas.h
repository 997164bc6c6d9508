#pragma once
// What every painting step of a template photograph shares.

#include <QColor>
#include <QPainter>

namespace plakaru::demosite {

inline constexpr int kPictureWidth = 396;
inline constexpr int kPictureHeight = 515;

// Stills are painted smooth (antialiased, with gradients and translucency). Animation frames
// are painted flat, in few solid colours, so that a GIF keeps their exact colours.
struct Canvas {
    QPainter& painter;
    bool smooth;
    int frame;  // animation frame, 0 for stills
};

// A solid fill, or in smooth mode a vertical gradient from a lighter to a darker shade.
QBrush ShadedBrush(const Canvas& canvas, QColor color, const QRectF& area);

// Fills `area` with `color` at `alpha` in smooth mode; flat mode skips translucent touches.
void FillTranslucent(const Canvas& canvas, const QPainterPath& area, QColor color, int alpha);

}  // namespace plakaru::demosite
