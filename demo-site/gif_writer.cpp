#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace plakaru::demosite {
namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct ColorMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMapHandle = std::unique_ptr<ColorMapObject, ColorMapFree>;

int AppendToByteArray(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// giflib wants colour maps whose size is a power of two.
ColorMapHandle MakeColorMap(const QList<QRgb>& table) {
    const int size = 1 << GifBitSize(static_cast<int>(std::max<qsizetype>(table.size(), 2)));
    std::vector<GifColorType> colors(size, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size(); ++i) {
        colors[i] =
            GifColorType{static_cast<GifByteType>(qRed(table[i])), static_cast<GifByteType>(qGreen(table[i])),
                         static_cast<GifByteType>(qBlue(table[i]))};
    }
    return ColorMapHandle(GifMakeMapObject(size, colors.data()));
}

bool PutLoopExtension(GifFileType* gif) {
    static constexpr char kApplication[] = "NETSCAPE2.0";
    static constexpr unsigned char kLoopForever[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kLoopForever, kLoopForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutFrame(GifFileType* gif, const QImage& frame, int delayCentiseconds) {
    QImage indexed = frame.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    const ColorMapHandle map = MakeColorMap(indexed.colorTable());
    if (!map) return false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto extensionLength = static_cast<int>(EGifGCBToExtension(&control, extension));
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extensionLength, extension) != GIF_OK) return false;
    if (EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, map.get()) != GIF_OK)
        return false;
    for (int y = 0; y < indexed.height(); ++y) {
        if (EGifPutLine(gif, indexed.scanLine(y), indexed.width()) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

QByteArray EncodeGif(const GifAnimation& animation) {
    if (animation.frames.isEmpty()) return {};
    QByteArray out;
    int error = 0;
    GifHandle gif(EGifOpen(&out, AppendToByteArray, &error));
    if (!gif) return {};
    EGifSetGifVersion(gif.get(), true);
    const QSize size = animation.frames.front().size();
    if (EGifPutScreenDesc(gif.get(), size.width(), size.height(), 8, 0, nullptr) != GIF_OK) return {};
    if (animation.loopForever && !PutLoopExtension(gif.get())) return {};
    for (const QImage& frame : animation.frames) {
        if (frame.size() != size || !PutFrame(gif.get(), frame, animation.delayCentiseconds)) return {};
    }
    // Closing writes the trailer; only then is the file complete.
    if (EGifCloseFile(gif.release(), &error) != GIF_OK) return {};
    return out;
}

}  // namespace plakaru::demosite
