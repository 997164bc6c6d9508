/*
 * Paints the sign's board and then its writing, in two calls that must get the same kind and
 * rectangle to match. PaintSign hands over to one painter per kind of sign, while PaintSignLines
 * looks up ink, margin and tilt for the kind and finds one text size for the four lines. Both
 * restore the painter's state when they finish. A new kind needs a case in both switches.
 */
#include "sign.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <random>

namespace plakaru::demosite {
namespace {

constexpr int kMinTextPixels = 8;

// How the lines are written on a kind of sign.
struct Lettering {
    QColor ink;
    bool serif;
    qreal margin;  // from the sign's edge to the writing area
    qreal tilt;    // degrees; handwriting on cardboard leans a little
};

Lettering LetteringOf(SignKind kind, int frame) {
    // The light board cycles its letters through four colours, two frames each.
    static constexpr QRgb kLights[] = {0xffff4d6d, 0xffffd93d, 0xff6bff95, 0xff4dd2ff};
    switch (kind) {
        case SignKind::WhiteCard:
            return {QColor(0x1b, 0x1b, 0x1b), false, 20, 0};
        case SignKind::RedBoard:
            return {QColor(0xff, 0xf3, 0xc8), false, 24, 0};
        case SignKind::ChalkSlate:
            return {QColor(0xf4, 0xf4, 0xec), true, 26, 0};
        case SignKind::Cardboard:
            return {QColor(0x1d, 0x2a, 0x44), false, 24, -2.5};
        case SignKind::LightBoard:
            // Over the animation's eight frames, frame / 2 runs from 0 to 3, so one round shows
            // each of the four colours once. A still, painted at frame 0, gets the first.
            return {QColor(kLights[(frame / 2) % 4]), false, 26, 0};
    }
    return {};
}

QFont LetteringFont(const Canvas& canvas, bool serif) {
    QFont font;
    font.setFamilies(serif ? QStringList{"Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}
                           : QStringList{"Noto Sans CJK SC", "WenQuanYi Zen Hei", "Noto Serif CJK SC"});
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(canvas.smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

// The largest pixel size, up to what a quarter of the area allows, at which every line fits.
int FittingPixelSize(QFont font, const SignLines& lines, const QSizeF& area) {
    // Takes a quarter of the height less a fifth, which is left as space between lines. The white
    // card's margins of 20 leave 156 of a sign 196 high, and 156 / 4 * 0.8 gives 31. The font is a
    // copy, so the caller's keeps its size.
    int size = std::max(kMinTextPixels, static_cast<int>(area.height() / 4 * 0.8));
    // The smallest size is returned without being measured, so a very long line can still be wider
    // than the area; the clip in PaintSignLines then cuts it at the sign's edge. An empty line has
    // no width and fits at the first size tried.
    for (; size > kMinTextPixels; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        const bool fits = std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
            return metrics.horizontalAdvance(line) <= area.width();
        });
        if (fits) break;
    }
    return size;
}

void PaintWhiteCard(const Canvas& c, const QRectF& r) {
    if (c.smooth) c.painter.fillRect(r.translated(5, 7), QColor(0, 0, 0, 60));
    c.painter.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 1));
    c.painter.setBrush(QColor(0xfd, 0xfd, 0xfb));
    c.painter.drawRect(r);
}

void PaintRedBoard(const Canvas& c, const QRectF& r) {
    c.painter.setPen(QPen(QColor(0x7d, 0x08, 0x1b), 3));
    c.painter.setBrush(ShadedBrush(c, QColor(0xc8, 0x10, 0x2e), r));
    c.painter.drawRoundedRect(r, 10, 10);
    c.painter.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 3));
    c.painter.setBrush(Qt::NoBrush);
    c.painter.drawRoundedRect(r.adjusted(9, 9, -9, -9), 6, 6);
}

void PaintChalkSlate(const Canvas& c, const QRectF& r) {
    c.painter.setPen(QPen(QColor(0x6b, 0x55, 0x3c), 2));  // the string it hangs from
    c.painter.drawPolyline(QPolygonF({QPointF(r.left() + 60, r.top()), QPointF(r.center().x(), r.top() - 26),
                                      QPointF(r.right() - 60, r.top())}));
    c.painter.setPen(QPen(QColor(0x5e, 0x3b, 0x1a), 2));
    c.painter.setBrush(ShadedBrush(c, QColor(0x9a, 0x66, 0x33), r));
    c.painter.drawRoundedRect(r, 6, 6);
    const QRectF slate = r.adjusted(13, 13, -13, -13);
    c.painter.fillRect(slate, QColor(0x26, 0x35, 0x2b));
    // Traces of wiped-off chalk, at fixed places so every picture is the same.
    std::minstd_rand smudges(20240601);
    for (int i = 0; i < 7; ++i) {
        // std::minstd_rand gives the same numbers with every standard library. The modulus keeps
        // the smudge on the slate: a slate 258 wide gives offsets from 0 to 197, which leaves room
        // for the 60 pixels of the smudge. The slate has to be at least 61 wide and 31 high, as
        // the modulus must not be zero.
        const qreal x = slate.left() + smudges() % static_cast<unsigned>(slate.width() - 60);
        const qreal y = slate.top() + smudges() % static_cast<unsigned>(slate.height() - 30);
        QPainterPath smudge;
        smudge.addEllipse(QRectF(x, y, 60, 22));
        FillTranslucent(c, smudge, Qt::white, 14);
    }
}

void PaintCardboard(const Canvas& c, const QRectF& r) {
    const QPolygonF outline({r.topLeft() + QPointF(2, 4), QPointF(r.center().x(), r.top() + 1),
                             r.topRight() + QPointF(-1, -2), r.bottomRight() + QPointF(2, -3),
                             QPointF(r.center().x() + 30, r.bottom() + 1), r.bottomLeft() + QPointF(-2, -5)});
    c.painter.setPen(QPen(QColor(0x9a, 0x73, 0x45), 2));
    c.painter.setBrush(ShadedBrush(c, QColor(0xc8, 0x9f, 0x6a), r));
    c.painter.drawPolygon(outline);
    if (c.smooth) {  // corrugation showing through the paper
        c.painter.setPen(QPen(QColor(0x7a, 0x55, 0x2a, 26), 2));
        for (qreal x = r.left() + 8; x < r.right() - 4; x += 9)
            c.painter.drawLine(QPointF(x, r.top() + 6), QPointF(x, r.bottom() - 6));
    }
    c.painter.setPen(Qt::NoPen);
    // The unsmoothed picture gets an opaque tape colour, since a translucent one would mix with
    // the cardboard beneath into further shades.
    c.painter.setBrush(c.smooth ? QColor(0xf5, 0xf0, 0xdc, 190) : QColor(0xe6, 0xdc, 0xbc));
    c.painter.drawRect(QRectF(r.center().x() - 44, r.top() - 10, 88, 22));  // a strip of tape
}

void PaintLightBoard(const Canvas& c, const QRectF& r) {
    c.painter.setPen(Qt::NoPen);
    c.painter.fillRect(r, QColor(0x44, 0x4a, 0x5a));
    c.painter.fillRect(r.adjusted(16, 16, -16, -16), QColor(0x0b, 0x0b, 0x0b));
    // Bulbs round the frame; every third one is lit, and the lit ones run round from frame to frame.
    int bulb = 0;
    // The counter runs on through the four loops, so the pattern continues round the corners. At
    // frame 0 bulbs 0, 3 and 6 are lit, at frame 1 bulbs 2, 5 and 8, so the lights move against
    // the clockwise order in which the bulbs are painted.
    auto paintBulb = [&](QPointF at) {
        const bool lit = (bulb++ + c.frame) % 3 == 0;
        c.painter.setBrush(lit ? QColor(0xff, 0xe0, 0x66) : QColor(0x7a, 0x5c, 0x00));
        c.painter.drawEllipse(at, 4, 4);
    };
    for (qreal x = r.left() + 8; x <= r.right() - 8; x += 22) paintBulb({x, r.top() + 8});
    // The sides start at 30, one step of 22 past the corner bulb at 8, so that no corner is
    // painted twice.
    for (qreal y = r.top() + 30; y <= r.bottom() - 30; y += 22) paintBulb({r.right() - 8, y});
    for (qreal x = r.right() - 8; x >= r.left() + 8; x -= 22) paintBulb({x, r.bottom() - 8});
    for (qreal y = r.bottom() - 30; y >= r.top() + 30; y -= 22) paintBulb({r.left() + 8, y});
}

}  // namespace

void PaintSign(const Canvas& canvas, SignKind kind, const QRectF& rect) {
    canvas.painter.save();
    switch (kind) {
        case SignKind::WhiteCard:
            PaintWhiteCard(canvas, rect);
            break;
        case SignKind::RedBoard:
            PaintRedBoard(canvas, rect);
            break;
        case SignKind::ChalkSlate:
            PaintChalkSlate(canvas, rect);
            break;
        case SignKind::Cardboard:
            PaintCardboard(canvas, rect);
            break;
        case SignKind::LightBoard:
            PaintLightBoard(canvas, rect);
            break;
    }
    canvas.painter.restore();
}

void PaintSignLines(const Canvas& canvas, SignKind kind, const QRectF& rect, const SignLines& lines) {
    const Lettering lettering = LetteringOf(kind, canvas.frame);
    const QRectF area =
        rect.adjusted(lettering.margin, lettering.margin, -lettering.margin, -lettering.margin);
    QFont font = LetteringFont(canvas, lettering.serif);
    font.setPixelSize(FittingPixelSize(font, lines, area.size()));
    QPainter& painter = canvas.painter;
    painter.save();
    // The clip is set before the translation and rotation, so it stays the upright rectangle of
    // the sign.
    painter.setClipRect(rect);
    // With the origin at the centre of the area, the tilt turns the writing about its middle. A
    // negative tilt lifts the right end.
    painter.translate(area.center());
    painter.rotate(lettering.tilt);
    painter.setFont(font);
    painter.setPen(lettering.ink);
    const qreal slot = area.height() / lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QRectF line(-area.width() / 2, -area.height() / 2 + slot * static_cast<qreal>(i), area.width(),
                          slot);
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, lines[i]);
    }
    painter.restore();
}

}  // namespace plakaru::demosite
