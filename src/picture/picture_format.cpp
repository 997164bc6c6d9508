#include "picture/picture_format.h"

#include "picture/file_name.h"
#include "text/system_texts.h"

namespace plakaru::picture {

std::string_view PictureExtension(PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return ".jpg";
        case PictureFormat::Png:
            return ".png";
        case PictureFormat::Gif:
        case PictureFormat::Unknown:
            break;
    }
    return ".gif";
}

Text SaveAsFileName(const Text& title, const Bytes& picture, const platform::Files& files) {
    const std::string_view extension = PictureExtension(SniffPictureFormat(picture));
    const Text name =
        !title.empty() && AcceptsSaveName(title, extension, files) ? title : Text(texts::kSaveAsPlainName);
    return name + extension;
}

}  // namespace plakaru::picture
