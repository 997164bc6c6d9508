/*
 * Paints the scene around the sign at fixed pixel coordinates: a backdrop, the person behind the
 * sign and the hands over it. Shapes are laid on top of one another, so the order of the calls
 * decides what stays visible. The helpers share the canvas's painter and leave their pen and brush
 * set on it, so a step either sets what it needs or relies on the step before. The frame number is
 * read here only by the night city.
 */
#include "scene.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <array>

namespace plakaru::demosite {
namespace {

const QRectF kFrameRect(0, 0, kPictureWidth, kPictureHeight);

// A point mirrored at the vertical centre line of the picture.
QPointF Mirrored(QPointF p) {
    return {kPictureWidth - p.x(), p.y()};
}

QPainterPath Ellipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// ---- Backdrops -------------------------------------------------------------------------

void PaintStudio(const Canvas& c) {
    if (c.smooth) {
        QRadialGradient light(QPointF(198, 200), 380);
        light.setColorAt(0, QColor(0xee, 0xf2, 0xf8));
        light.setColorAt(1, QColor(0xa9, 0xb6, 0xc8));
        c.painter.fillRect(kFrameRect, light);
    } else {
        c.painter.fillRect(kFrameRect, QColor(0xd4, 0xdc, 0xe8));
    }
    FillTranslucent(c, Ellipse(QRectF(96, 60, 230, 470)), Qt::black, 12);
}

void PaintBrickWall(const Canvas& c) {
    static constexpr std::array<QRgb, 3> kBricks{0xff9c4a35, 0xffb05a3f, 0xff8a3f2e};
    // The mortar colour goes over the whole picture first. A brick of 60 by 24 sits in a cell of
    // 64 by 28, which leaves a gap of 4 pixels in this colour between bricks.
    c.painter.fillRect(kFrameRect, QColor(0xcf, 0xc2, 0xb2));
    for (int row = 0; row * 28 < 470; ++row) {
        const int offset = (row % 2) * 32;
        for (int col = 0; col * 64 - offset < kPictureWidth; ++col) {
            const QRectF brick(col * 64 - offset + 2, row * 28 + 2, 60, 24);
            c.painter.fillRect(brick, ShadedBrush(c, QColor(kBricks[(row * 5 + col * 3) % 3]), brick));
        }
    }
    // The last row of bricks reaches from y = 450 to 474. The pavement covers what lies below 470,
    // so it must be painted after the bricks.
    const QRectF pavement(0, 470, kPictureWidth, kPictureHeight - 470);
    c.painter.fillRect(pavement, ShadedBrush(c, QColor(0x8d, 0x8f, 0x94), pavement));
}

void PaintWallClock(const Canvas& c, QPointF centre, qreal radius) {
    c.painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 4));
    c.painter.setBrush(QColor(0xfb, 0xfb, 0xf6));
    c.painter.drawEllipse(centre, radius, radius);
    c.painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 3, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawLine(centre, centre + QPointF(0, -radius * 0.7));
    c.painter.drawLine(centre, centre + QPointF(radius * 0.5, radius * 0.15));
}

void PaintClassroom(const Canvas& c) {
    const QRectF wall(0, 0, kPictureWidth, 400);
    c.painter.fillRect(wall, ShadedBrush(c, QColor(0xe9, 0xe3, 0xc4), wall));
    const QRectF panelling(0, 400, kPictureWidth, kPictureHeight - 400);
    c.painter.fillRect(panelling, ShadedBrush(c, QColor(0x8d, 0x6a, 0x45), panelling));
    c.painter.fillRect(QRectF(0, 394, kPictureWidth, 10), QColor(0x6b, 0x4e, 0x31));
    // A window on the left wall: white frame, sky-blue panes.
    c.painter.fillRect(QRectF(18, 34, 118, 138), QColor(0xfa, 0xfa, 0xfa));
    for (const QRectF& pane :
         {QRectF(26, 42, 47, 57), QRectF(81, 42, 47, 57), QRectF(26, 107, 47, 57), QRectF(81, 107, 47, 57)}) {
        c.painter.fillRect(pane, ShadedBrush(c, QColor(0xb9, 0xdf, 0xf4), pane));
    }
    PaintWallClock(c, QPointF(338, 86), 30);
}

// The base is the middle of the trunk's foot, and the other measures follow from the size. At size
// 80 the trunk is 80 high, and the crown is a circle of radius 49.6 centred 100 above the base, so
// it hides the top of the trunk painted before it.
void PaintTree(const Canvas& c, QPointF base, qreal size) {
    c.painter.fillRect(QRectF(base.x() - size * 0.12, base.y() - size, size * 0.24, size),
                       QColor(0x7a, 0x52, 0x30));
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(QColor(0x3f, 0x8f, 0x3a));
    c.painter.drawEllipse(QPointF(base.x(), base.y() - size * 1.25), size * 0.62, size * 0.62);
    c.painter.setBrush(QColor(0x4f, 0xa3, 0x45));
    c.painter.drawEllipse(QPointF(base.x() - size * 0.2, base.y() - size * 1.45), size * 0.4, size * 0.4);
}

void PaintCloud(const Canvas& c, QPointF at) {
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(QColor(0xff, 0xff, 0xff));
    c.painter.drawEllipse(at, 34, 20);
    c.painter.drawEllipse(at + QPointF(-30, 8), 24, 15);
    c.painter.drawEllipse(at + QPointF(30, 8), 26, 16);
}

void PaintPark(const Canvas& c) {
    const QRectF sky(0, 0, kPictureWidth, 380);
    if (c.smooth) {
        QLinearGradient blue(sky.topLeft(), sky.bottomLeft());
        blue.setColorAt(0, QColor(0x6f, 0xbc, 0xec));
        blue.setColorAt(1, QColor(0xd9, 0xf0, 0xff));
        c.painter.fillRect(sky, blue);
    } else {
        c.painter.fillRect(sky, QColor(0x9c, 0xd4, 0xf5));
    }
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(QColor(0xff, 0xd8, 0x4a));
    c.painter.drawEllipse(QPointF(334, 64), 30, 30);
    PaintCloud(c, QPointF(84, 74));
    PaintCloud(c, QPointF(250, 128));
    // PaintCloud leaves the brush white, so the hill's colour has to be set after the clouds.
    c.painter.setBrush(QColor(0x6c, 0xb8, 0x4f));
    // The hill is the upper part of a large ellipse. At the left border its edge lies at about y =
    // 364, above the sky's lower end at 380, so no unpainted strip shows between them.
    c.painter.drawEllipse(QRectF(-160, 330, 720, 400));
    PaintTree(c, QPointF(36, 372), 80);
    PaintTree(c, QPointF(366, 360), 96);
}

void PaintNightCity(const Canvas& c) {
    static constexpr std::array<QPoint, 12> kStars{{{24, 30},
                                                    {70, 88},
                                                    {120, 22},
                                                    {160, 60},
                                                    {250, 18},
                                                    {282, 80},
                                                    {372, 130},
                                                    {40, 150},
                                                    {300, 150},
                                                    {96, 190},
                                                    {350, 200},
                                                    {140, 120}}};
    // Left, top, width and height of the towers. Top and height add up to 515 in each entry, and a
    // later tower covers an earlier one where they overlap, as the second does from x = 56.
    static constexpr std::array<QRect, 7> kTowers{{{0, 250, 60, 265},
                                                   {56, 300, 70, 215},
                                                   {120, 230, 48, 285},
                                                   {226, 270, 56, 245},
                                                   {276, 210, 64, 305},
                                                   {336, 290, 60, 225},
                                                   {164, 320, 66, 195}}};
    c.painter.fillRect(kFrameRect, QColor(0x0f, 0x14, 0x33));
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(QColor(0xf0, 0xe6, 0xb0));
    c.painter.drawEllipse(QPointF(336, 58), 24, 24);
    for (int i = 0; i < static_cast<int>(kStars.size()); ++i) {
        if ((i + c.frame) % 3 == 0) continue;  // the stars twinkle from frame to frame
        c.painter.fillRect(QRect(kStars[i], QSize(3, 3)), QColor(0xff, 0xff, 0xe0));
    }
    for (int t = 0; t < static_cast<int>(kTowers.size()); ++t) {
        const QRect& tower = kTowers[t];
        c.painter.fillRect(tower, t % 2 ? QColor(0x23, 0x2a, 0x4d) : QColor(0x1b, 0x21, 0x42));
        for (int y = tower.top() + 12; y < kPictureHeight - 10; y += 18) {
            // QRect's right() is left plus width minus 1. The first tower, 60 wide from x = 0,
            // gives a bound of 51 and so windows at 8, 22, 36 and 50, the last ending inside the
            // wall.
            for (int x = tower.left() + 8; x < tower.right() - 8; x += 14) {
                // The integer division changes the pattern every two frames. A window is dark when
                // the sum divides by 5: the one at (8, 262) in tower 0 gives 842 at frame 0 and is
                // lit, but 845 at frames 6 and 7, when it is dark.
                const bool lit = (x * 7 + y * 3 + t + c.frame / 2) % 5 != 0;
                c.painter.fillRect(QRect(x, y, 6, 8),
                                   lit ? QColor(0xf5, 0xd7, 0x6e) : QColor(0x2e, 0x35, 0x5c));
            }
        }
    }
}

// ---- The person -----------------------------------------------------------------------------

QPainterPath TorsoPath() {
    QPainterPath path;
    // Left and right points pair up to x = 396, as 40 with 356 and 130 with 266, so a change on
    // one side needs its partner changed too.
    path.moveTo(40, kPictureHeight);
    path.lineTo(52, 290);
    path.cubicTo(56, 235, 90, 215, 130, 208);
    path.lineTo(266, 208);
    path.cubicTo(306, 215, 340, 235, 344, 290);
    path.lineTo(356, kPictureHeight);
    path.closeSubpath();
    return path;
}

// The hair over the top of the head, ending in a fringe above the brows.
QPainterPath HairCapPath() {
    QPainterPath path;
    path.moveTo(147, 120);
    // With both control points at y = 20 this curve peaks at y = 45, 13 pixels above the top of
    // the face. The two curves after it run back along the fringe to the starting point, which
    // closes the shape.
    path.cubicTo(134, 20, 262, 20, 249, 120);
    path.cubicTo(244, 100, 232, 88, 214, 86);
    path.cubicTo(190, 96, 170, 92, 147, 120);
    return path;
}

// A lock of long hair down the left side of the face; the right one is its mirror image.
QPainterPath SideLockPath(bool right) {
    auto at = [right](qreal x, qreal y) { return right ? Mirrored(QPointF(x, y)) : QPointF(x, y); };
    QPainterPath path;
    path.moveTo(at(150, 100));
    path.cubicTo(at(138, 150), at(142, 200), at(150, 236));
    path.lineTo(at(164, 236));
    path.cubicTo(at(156, 190), at(156, 140), at(164, 104));
    path.closeSubpath();
    return path;
}

// Draws the same line twice, first 4 pixels wider in a darker shade, so that an outline of 2
// pixels stays visible on each side. Round caps let two limbs that share an end point join without
// a notch.
void PaintLimb(const Canvas& c, QColor color, QPointF from, QPointF to, qreal width) {
    c.painter.setPen(QPen(color.darker(130), width + 4, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawLine(from, to);
    c.painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawLine(from, to);
}

void PaintBody(const Canvas& c, const Look& look) {
    const QColor shirt(look.shirtColor);
    const QColor skin(look.skinColor);
    for (bool right : {false, true}) {
        auto at = [right](QPointF p) { return right ? Mirrored(p) : p; };
        // The arm goes from the shoulder down to the elbow at (60, 430) and back up to (64, 352),
        // which lies inside the area where PaintHands puts the hand. The torso, painted later,
        // covers what it overlaps.
        PaintLimb(c, shirt, at({96, 236}), at({60, 430}), 36);
        PaintLimb(c, shirt, at({60, 430}), at({64, 352}), 30);
    }
    const QPainterPath torso = TorsoPath();
    c.painter.setPen(QPen(shirt.darker(130), 2));
    c.painter.setBrush(ShadedBrush(c, shirt, torso.boundingRect()));
    c.painter.drawPath(torso);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(skin.darker(108));
    c.painter.drawRect(QRectF(178, 160, 40, 56));
    c.painter.drawPolygon(QPolygonF({QPointF(174, 208), QPointF(198, 238), QPointF(222, 208)}));
}

void PaintFace(const Canvas& c, const Look& look) {
    const QColor skin(look.skinColor);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(skin);
    // The ears come first, because the face ellipse, which starts at x = 148, has to hide their
    // inner halves.
    c.painter.drawEllipse(QRectF(139, 108, 18, 28));
    c.painter.drawEllipse(QRectF(239, 108, 18, 28));
    c.painter.setBrush(ShadedBrush(c, skin, QRectF(148, 58, 100, 120)));
    c.painter.drawEllipse(QRectF(148, 58, 100, 120));
    FillTranslucent(c, Ellipse(QRectF(160, 136, 20, 12)), QColor(0xff, 0x70, 0x70), 70);
    FillTranslucent(c, Ellipse(QRectF(216, 136, 20, 12)), QColor(0xff, 0x70, 0x70), 70);
    for (qreal x : {178.0, 218.0}) {
        c.painter.setBrush(QColor(0x2a, 0x21, 0x1c));
        c.painter.drawEllipse(QPointF(x, 122), 5, 6);
        c.painter.setBrush(Qt::white);
        c.painter.drawEllipse(QPointF(x + 2, 119), 1.6, 1.6);
    }
    c.painter.setPen(QPen(QColor(look.hairColor), 4, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawLine(QPointF(166, 106), QPointF(188, 103));
    c.painter.drawLine(QPointF(208, 103), QPointF(230, 106));
    // drawPath also fills with the current brush, which is still white from the eyes. Without this
    // line the nose and mouth curves would become filled shapes.
    c.painter.setBrush(Qt::NoBrush);
    QPainterPath nose(QPointF(198, 128));
    nose.quadTo(192, 141, 201, 142);
    c.painter.setPen(QPen(skin.darker(135), 2, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawPath(nose);
    QPainterPath mouth(QPointF(184, 153));
    mouth.quadTo(198, 166, 212, 153);
    c.painter.setPen(QPen(QColor(0xa2, 0x44, 0x3c), 3, Qt::SolidLine, Qt::RoundCap));
    c.painter.drawPath(mouth);
}

void PaintHairFront(const Canvas& c, const Look& look) {
    const QColor hair(look.hairColor);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(hair);
    // The bun spans y = 20 to 60. The cap drawn next has the same colour and no outline, so the
    // two merge into one shape.
    if (look.hair == HairStyle::Bun) c.painter.drawEllipse(QRectF(176, 20, 44, 40));
    c.painter.drawPath(HairCapPath());
    if (look.hair == HairStyle::Long) {
        c.painter.drawPath(SideLockPath(false));
        c.painter.drawPath(SideLockPath(true));
    }
}

}  // namespace

void PaintBackdrop(const Canvas& canvas, Backdrop backdrop) {
    // There is no default case: a value without a case here paints nothing.
    switch (backdrop) {
        case Backdrop::Studio:
            return PaintStudio(canvas);
        case Backdrop::BrickWall:
            return PaintBrickWall(canvas);
        case Backdrop::Classroom:
            return PaintClassroom(canvas);
        case Backdrop::Park:
            return PaintPark(canvas);
        case Backdrop::NightCity:
            return PaintNightCity(canvas);
    }
}

void PaintPerson(const Canvas& canvas, const Look& look) {
    if (look.hair == HairStyle::Long) {  // long hair falls behind the neck and shoulders
        canvas.painter.setPen(Qt::NoPen);
        canvas.painter.setBrush(QColor(look.hairColor));
        canvas.painter.drawRoundedRect(QRectF(138, 70, 120, 190), 50, 50);
    }
    // The body hides the back hair that hangs below the collar, the face then covers the top of
    // the neck, and the front hair goes over the forehead. Another order would put the wrong part
    // on top.
    PaintBody(canvas, look);
    PaintFace(canvas, look);
    PaintHairFront(canvas, look);
}

void PaintHands(const Canvas& canvas, const Look& look) {
    const QColor skin(look.skinColor);
    for (bool right : {false, true}) {
        // The hands span x = 42 to 76 and 320 to 354, so they straddle the sign's side edges at 56
        // and 340. These numbers have to follow kSignRect if it moves.
        const QRectF hand(right ? 320 : 42, 318, 34, 54);
        canvas.painter.setPen(QPen(skin.darker(125), 1.5));
        canvas.painter.setBrush(skin);
        canvas.painter.drawRoundedRect(hand, 14, 14);
        // The inner end is the one towards the middle of the sign. For the left hand the lines run
        // from x = 58 to 72, for the right from 338 to 324, and three lines divide a hand into
        // four fingers.
        const qreal inner = right ? hand.left() + 4 : hand.right() - 4;
        const qreal outer = right ? hand.left() + 18 : hand.right() - 18;
        for (qreal y : {332.0, 345.0, 358.0}) canvas.painter.drawLine(QPointF(outer, y), QPointF(inner, y));
    }
}

}  // namespace plakaru::demosite
