#pragma once
// What a picture leaves the program with on Windows, by drag and by "复制图片": its file (see
// handed_files.h) as a file list (CF_HDROP), the frame shown as a device-independent bitmap
// (CF_DIB), and a GIF's own bytes under "image/gif", so a target that understands it gets the
// animation. One list of formats serves the clipboard and the drag's data object alike.

#include <string>
#include <vector>

#include "backends/win32/picture_clipboard.h"
#include "backends/win32/windows_api.h"
#include "text/text.h"

namespace plakaru::platform::win32 {

struct HandedPicture {
    Bytes bytes;        // exactly the picture's
    FramePixels frame;  // the frame shown now
    Text fileName;      // GBK, extension included; empty: no file goes with it
};

// One format of a handing-on: the clipboard format and the bytes of its global memory block.
struct HandedFormat {
    UINT format = 0;
    std::string block;
};

// Where the data goes: the clipboard also says that a paste copies the file ("Preferred
// DropEffect": DROPEFFECT_COPY), as file managers read it; a drag says so through its allowed
// effects.
enum class HandedTo { Drag, Clipboard };

// The formats of one handing-on, the file first. The file is written into `filesRoot` now; when
// it cannot be (or the picture has no file name), the image goes without it. Empty when the
// frame has no pixels.
std::vector<HandedFormat> HandedFormats(const HandedPicture& picture, HandedTo to,
                                        const std::wstring& filesRoot);

// CF_HDROP's block: a DROPFILES header with wide names (fWide), then each path ended by a zero
// character, and one more zero character after the last.
std::string DropFilesBlock(const std::vector<std::wstring>& paths);

}  // namespace plakaru::platform::win32
