#include "canvas.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace plakaru::demosite {

QBrush ShadedBrush(const Canvas& canvas, QColor color, const QRectF& area) {
    if (!canvas.smooth) return QBrush(color);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, color.lighter(112));
    gradient.setColorAt(1, color.darker(112));
    return QBrush(gradient);
}

void FillTranslucent(const Canvas& canvas, const QPainterPath& area, QColor color, int alpha) {
    if (!canvas.smooth) return;
    color.setAlpha(alpha);
    canvas.painter.fillPath(area, color);
}

}  // namespace plakaru::demosite
