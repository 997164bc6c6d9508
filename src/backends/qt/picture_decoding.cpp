#include "backends/qt/picture_decoding.h"

#include <QBuffer>
#include <QImageReader>

#include "picture/picture_header.h"

namespace plakaru::platform::qt {

QByteArray DecoderFor(const Bytes& bytes) {
    switch (picture::SniffPictureFormat(bytes)) {
        case picture::PictureFormat::Gif:
            return QByteArrayLiteral("gif");
        case picture::PictureFormat::Jpeg:
            return QByteArrayLiteral("jpeg");
        case picture::PictureFormat::Png:
            return QByteArrayLiteral("png");
        case picture::PictureFormat::Unknown:
            break;
    }
    return {};
}

bool SafeToDecode(const Bytes& bytes) {
    const std::optional<picture::PictureSize> declared = picture::DeclaredPictureSize(bytes);
    return declared && picture::WithinDecodeLimits(*declared);
}

QImage FirstFrame(const Bytes& bytes) {
    const QByteArray decoder = DecoderFor(bytes);
    if (decoder.isEmpty() || !SafeToDecode(bytes)) return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, decoder);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead() || reader.format() != decoder) return {};
    return reader.read();
}

}  // namespace plakaru::platform::qt
