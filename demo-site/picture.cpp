/*
 * Composes pictures by painting layers from back to front, then encodes them as JPEG or GIF.
 * RenderPicture picks the route from the template's format: a still is painted once, smoothed, at
 * frame 0, while an animation is a run of unsmoothed frames. The make button is drawn on its own,
 * without the scene.
 */
#include "picture.h"

#include <QBuffer>
#include <QFont>
#include <QImageWriter>

#include "canvas.h"
#include "gif_writer.h"
#include "scene.h"
#include "sign.h"

namespace plakaru::demosite {
namespace {

constexpr int kJpegQuality = 90;

QByteArray EncodeJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    // A failed write can leave part of a file in the buffer, so an empty array is returned to mark
    // the failure.
    if (!writer.write(image)) return {};
    return bytes;
}

}  // namespace

QImage PaintPicture(const Look& look, const SignLines& lines, bool smooth, int frame) {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setRenderHint(QPainter::TextAntialiasing, smooth);
    const Canvas canvas{painter, smooth, frame};
    PaintBackdrop(canvas, look.backdrop);
    PaintPerson(canvas, look);
    PaintSign(canvas, look.sign, kSignRect);
    PaintSignLines(canvas, look.sign, kSignRect, lines);
    // The hands go last, because they overlap the sign's side edges and must cover both the board
    // and its writing.
    PaintHands(canvas, look);
    return image;
}

QByteArray RenderPicture(const Template& tmpl, const SignLines& lines) {
    if (tmpl.format == PictureFormat::Jpeg) return EncodeJpeg(PaintPicture(tmpl.look, lines, true, 0));
    GifAnimation animation{{}, kAnimationDelayCentiseconds, true};
    // Eight frames at 20 centiseconds each make one round of 1.6 seconds.
    for (int frame = 0; frame < kAnimationFrames; ++frame) {
        animation.frames.append(PaintPicture(tmpl.look, lines, false, frame));
    }
    return EncodeGif(animation);
}

QByteArray MakeButtonPicture() {
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(QColor(0xff, 0xff, 0xff));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xb3, 0x5f, 0x0f), 2));
    painter.setBrush(QColor(0xf2, 0x8c, 0x28));
    painter.drawRoundedRect(QRect(1, 1, 117, 37), 8, 8);
    QFont font;
    font.setFamilies({"Noto Sans CJK SC", "WenQuanYi Zen Hei"});
    font.setPixelSize(18);
    font.setWeight(QFont::Bold);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("生成图片"));
    // Painting has to end before the image is copied into the animation.
    painter.end();
    return EncodeGif(GifAnimation{{image}, 0, false});
}

}  // namespace plakaru::demosite
