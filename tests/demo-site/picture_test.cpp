// The GIF encoder and the reading of sign lines from a picture address.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QUrl>

#include "gif_writer.h"
#include "pages.h"
#include "sign_lines.h"
#include "templates.h"

namespace plakaru::demosite {
namespace {

QList<QImage> ReadFrames(const QByteArray& gif, int* delayMs = nullptr, int* loops = nullptr) {
    QBuffer buffer;
    buffer.setData(gif);
    QImageReader reader(&buffer, "gif");
    QList<QImage> frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        frames << frame.convertToFormat(QImage::Format_RGB32);
        if (delayMs) *delayMs = reader.nextImageDelay();
    }
    if (loops) *loops = reader.loopCount();
    return frames;
}

// A frame of coloured stripes that move with `index`.
QImage StripedFrame(int index) {
    static constexpr QRgb kColours[] = {0xffff0000, 0xff00a000, 0xff0000ff, 0xfffafafa, 0xff101010};
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, kColours[(x / 3 + y / 5 + index) % 5]);
    }
    return image;
}

TEST(GifWriter, FramesOfFewColoursComeBackExactlyWithTheirDelayAndLooping) {
    const QList<QImage> frames{StripedFrame(0), StripedFrame(1), StripedFrame(2)};
    const QByteArray gif = EncodeGif({frames, 15, true});
    int delayMs = 0, loops = 0;
    const QList<QImage> decoded = ReadFrames(gif, &delayMs, &loops);
    ASSERT_EQ(decoded.size(), frames.size());
    for (qsizetype i = 0; i < frames.size(); ++i) EXPECT_EQ(decoded[i], frames[i]) << "frame " << i;
    EXPECT_EQ(delayMs, 150);
    EXPECT_EQ(loops, -1);
}

TEST(GifWriter, AStillWithoutLoopingHasOneFrame) {
    int loops = 1;
    const QList<QImage> decoded = ReadFrames(EncodeGif({{StripedFrame(4)}, 0, false}), nullptr, &loops);
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded[0], StripedFrame(4));
    EXPECT_EQ(loops, 0);
}

TEST(GifWriter, AFrameOfManyColoursIsDitheredCloseToTheOriginal) {
    QImage gradient(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) gradient.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    }
    const QList<QImage> decoded = ReadFrames(EncodeGif({{gradient}, 0, false}));
    ASSERT_EQ(decoded.size(), 1);
    qint64 error = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb a = gradient.pixel(x, y), b = decoded[0].pixel(x, y);
            error +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // A fixed palette of six levels per channel leaves about half a level's error after dithering.
    EXPECT_LT(error / (64 * 64 * 3), 24) << "mean difference per channel";
}

TEST(GifWriter, RefusesFramesOfDifferentSizesOrNoFrames) {
    EXPECT_TRUE(EncodeGif({{StripedFrame(0), StripedFrame(1).copy(0, 0, 20, 20)}, 10, true}).isEmpty());
    EXPECT_TRUE(EncodeGif({}).isEmpty());
}

struct QueryRow {
    QByteArray query;
    SignLines lines;
};

TEST(SignLines, QueriesDecodeAsThePageScriptEncodesThem) {
    const QueryRow rows[] = {
        {"l1=%E4%BD%A0%E5%A5%BD&l2=Hi%20there&l3=&l4=", {"你好", "Hi there", "", ""}},
        {"l4=d&l1=a", {"a", "", "", "d"}},
        {"l1=a%2Bb%26c%3Dd%25", {"a+b&c=d%", "", "", ""}},
        {"l1=a+b", {"a b", "", "", ""}},
        {"l3=%F0%9F%98%80", {"", "", QString::fromUtf8("\xF0\x9F\x98\x80"), ""}},
        {"&&l2&l1=x&", {"x", "", "", ""}},
        {"", {}},
    };
    for (const QueryRow& row : rows) {
        SCOPED_TRACE(row.query.toStdString());
        QByteArray error;
        const std::optional<SignLines> lines = ParseSignLines(row.query, error);
        ASSERT_TRUE(lines) << error.toStdString();
        EXPECT_EQ(*lines, row.lines);
    }
}

TEST(SignLines, PictureAddressesCarryAnyLinesThroughUnchanged) {
    const SignLines lines{"a&b=c?d#e", "100% 中文", QString::fromUtf8("\xF0\x9F\x98\x80+/'()*!~"),
                          QString(kMaxLineLength, 'x')};
    const QUrl address(PictureAddress("http://127.0.0.1:1", Templates().front(), lines));
    ASSERT_TRUE(address.isValid());
    QByteArray error;
    const std::optional<SignLines> decoded =
        ParseSignLines(address.query(QUrl::FullyEncoded).toLatin1(), error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(*decoded, lines);
}

}  // namespace
}  // namespace plakaru::demosite
