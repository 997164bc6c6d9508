#include "backends/win32/artwork.h"

#include <objidl.h>
#include <shlwapi.h>
// GDI+'s headers want the min and max of the Windows headers, which we keep out.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace plakaru::platform::win32 {

namespace artwork {
std::string_view Icon();
std::string_view SamplePhoto();
std::string_view Busy();
std::string_view Progress();
}  // namespace artwork

std::string_view Artwork(std::string_view name) {
    struct Entry {
        std::string_view name;
        std::string_view (*bytes)();
    };
    static constexpr Entry kArtwork[] = {
        {"icon.png", &artwork::Icon},
        {"sample_photo.jpg", &artwork::SamplePhoto},
        {"busy.gif", &artwork::Busy},
        {"progress.gif", &artwork::Progress},
    };
    for (const Entry& entry : kArtwork) {
        if (entry.name == name) return entry.bytes();
    }
    return {};
}

HICON IconFromImage(std::string_view image) {
    if (image.empty()) return nullptr;
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(image.data()), static_cast<UINT>(image.size()));
    if (stream == nullptr) return nullptr;
    HICON icon = nullptr;
    {
        Gdiplus::Bitmap bitmap(stream);
        if (bitmap.GetLastStatus() != Gdiplus::Ok || bitmap.GetHICON(&icon) != Gdiplus::Ok) icon = nullptr;
    }
    stream->Release();
    return icon;
}

}  // namespace plakaru::platform::win32
