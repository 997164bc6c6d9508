#include "picture/picture_format.h"

#include "picture/file_name.h"
#include "text/system_texts.h"

namespace plakaru::picture {

namespace {

bool StartsWith(std::string_view bytes, std::string_view signature) {
    return bytes.substr(0, signature.size()) == signature;
}

}  // namespace

PictureFormat SniffPictureFormat(const Bytes& picture) {
    const std::string_view bytes = picture.view();
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return PictureFormat::Gif;
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
    return PictureFormat::Unknown;
}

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

Text SaveAsFileName(const Text& title, const Bytes& picture) {
    const Text name = !title.empty() && IsPlainFileName(title) ? title : Text(texts::kSaveAsPlainName);
    return name + PictureExtension(SniffPictureFormat(picture));
}

}  // namespace plakaru::picture
