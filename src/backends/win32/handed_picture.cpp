#include "backends/win32/handed_picture.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
#include <shlobj.h>
// clang-format on

#include <cstring>

#include "backends/win32/handed_files.h"
#include "picture/picture_header.h"

namespace plakaru::platform::win32 {

std::string DropFilesBlock(const std::vector<std::wstring>& paths) {
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::wstring names;
    for (const std::wstring& path : paths) {
        names += path;
        names.push_back(L'\0');
    }
    names.push_back(L'\0');
    std::string block(sizeof(header) + names.size() * sizeof(wchar_t), '\0');
    std::memcpy(block.data(), &header, sizeof(header));
    std::memcpy(block.data() + sizeof(header), names.data(), names.size() * sizeof(wchar_t));
    return block;
}

std::vector<HandedFormat> HandedFormats(const HandedPicture& picture, HandedTo to,
                                        const std::wstring& filesRoot) {
    std::vector<HandedFormat> formats;
    if (picture.frame.width <= 0 || picture.frame.height <= 0) return formats;
    const std::wstring file = picture.fileName.empty()
                                  ? std::wstring()
                                  : WriteHandedFile(filesRoot, picture.bytes, picture.fileName);
    if (!file.empty()) {
        formats.push_back({CF_HDROP, DropFilesBlock({file})});
        if (to == HandedTo::Clipboard) {
            const DWORD copy = DROPEFFECT_COPY;
            formats.push_back({::RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT),
                               std::string(reinterpret_cast<const char*>(&copy), sizeof(copy))});
        }
    }
    formats.push_back({CF_DIB, PackedDib(picture.frame)});
    if (picture::SniffPictureFormat(picture.bytes) == picture::PictureFormat::Gif)
        formats.push_back(
            {::RegisterClipboardFormatW(kGifClipboardFormat), std::string(picture.bytes.view())});
    return formats;
}

}  // namespace plakaru::platform::win32
