#include "backends/qt/handed_picture.h"

#include <QMimeData>
#include <QUrl>

#include "backends/qt/handed_files.h"
#include "picture/picture_header.h"

namespace plakaru::platform::qt {

QMimeData* HandedPictureData(const HandedPicture& picture, HandedTo to) {
    auto* data = new QMimeData;
    data->setImageData(picture.frame);
    if (picture::SniffPictureFormat(picture.bytes) == picture::PictureFormat::Gif) {
        data->setData(QStringLiteral("image/gif"),
                      QByteArray(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size())));
    }
    const QString path =
        picture.fileName.empty() ? QString() : WriteHandedFile(picture.bytes, picture.fileName);
    if (path.isEmpty()) return data;
    const QUrl file = QUrl::fromLocalFile(path);
    data->setUrls({file});  // text/uri-list
    if (to == HandedTo::Clipboard) {
        // "copy", then one address a line, without a closing line break.
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + file.toEncoded());
    }
    return data;
}

}  // namespace plakaru::platform::qt
